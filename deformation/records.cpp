#include "records.h"

namespace korvel {

FixedRecord& FixedRecord::clear() { buf_.clear(); pos_ = 0; return *this; }
FixedRecord& FixedRecord::lit(std::string_view) { return *this; }
FixedRecord& FixedRecord::a(std::string_view) { return *this; }
FixedRecord& FixedRecord::a(std::string_view, int) { return *this; }
FixedRecord& FixedRecord::x(int) { return *this; }
FixedRecord& FixedRecord::i(long long, int) { return *this; }
FixedRecord& FixedRecord::f(double, int, int) { return *this; }
FixedRecord& FixedRecord::e(double, int, int) { return *this; }
FixedRecord& FixedRecord::g(double, int, int) { return *this; }
void FixedRecord::append_line(std::string& out) const { out.append(buf_); out.push_back('\n'); }

FreeRecord& FreeRecord::clear() { buf_.assign(" \n"); col_ = 1; return *this; }
FreeRecord& FreeRecord::text(std::string_view) { return *this; }
FreeRecord& FreeRecord::i4(std::int32_t) { return *this; }
FreeRecord& FreeRecord::r4(float) { return *this; }
FreeRecord& FreeRecord::r8(double) { return *this; }

}  // namespace korvel
