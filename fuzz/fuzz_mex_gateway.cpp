// Fuzz target: the quillabrand MEX gateway, linked against our stand-in for
// the MEX interface. The input describes the argument list: how many
// arguments, and for each its class (real, complex or sparse double, single,
// int32, logical, character), its shape and its values, so that wrong types,
// empty and short arrays, and NaN or infinite counts all reach the gateway.
// The output file always lies in a scratch folder of this process: the
// file-name text is taken from the input without its slashes and put in that
// folder. Every call must either write the file or raise one of the
// documented errors (quillabrand:args, :file, :memory), never an internal one.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "mx_standin.h"

namespace {

constexpr std::size_t kMaxElements = 2048;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "mex gateway check failed: %s\n", what);
    std::abort();
  }
}

// A count argument: mostly a small number, sometimes anything a double can be.
double count_value(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange(-3, 12);
    case 1: return in.ConsumeIntegralInRange(-3, 12) + 0.5;
    case 2: return in.ConsumeIntegralInRange(-1200, 12000);
    default: return in.ConsumeFloatingPoint<double>();
  }
}

mxArray* double_array(FuzzedDataProvider& in, bool count) {
  mwSize dims[3] = {1, 1, 1};
  const int ndim = in.ConsumeIntegralInRange(2, 3);
  std::size_t n = 1;
  for (int k = 0; k < ndim; ++k) {
    dims[k] = in.ConsumeIntegralInRange<mwSize>(0, 12);
    n *= dims[k];
  }
  if (n > kMaxElements) dims[0] = dims[1] = 1, dims[2] = 0, n = 0;
  mxArray* a = mxCreateNumericArray(static_cast<mwSize>(ndim), dims, mxDOUBLE_CLASS, mxREAL);
  double* p = mxGetPr(a);
  for (std::size_t k = 0; k < n; ++k) {
    p[k] = count ? count_value(in) : in.ConsumeBool() ? in.ConsumeIntegralInRange(-500, 500) / 4.0
                                                      : in.ConsumeFloatingPoint<double>();
  }
  return a;
}

// A 1-by-n character array holding the text, NUL characters included.
mxArray* char_array(const std::string& text) {
  const mwSize dims[2] = {1, static_cast<mwSize>(text.size())};
  mxArray* a = mxCreateCharArray(2, dims);
  if (!text.empty()) std::memcpy(mxGetChars(a), text.data(), text.size());
  return a;
}

// Set when the file name or the reference time holds a NUL character: the
// call must be refused.
bool text_with_nul = false;

mxArray* text_argument(const std::string& text, int index) {
  if (index <= 10 && text.find('\0') != std::string::npos) text_with_nul = true;
  return char_array(text);
}

// The file name: the input's text without slashes, in the scratch folder. Its
// NUL characters are mostly dropped too, now and then kept.
std::string file_name(FuzzedDataProvider& in) {
  const bool keep_nul = in.ConsumeIntegralInRange(0, 7) == 0;
  std::string name = in.ConsumeRandomLengthString(24);
  std::string clean;
  for (char c : name)
    if (c != '/' && (c != '\0' || keep_nul)) clean += c;
  return korvel_fuzz::ScratchDir::get().path() + "/" + clean;
}

mxArray* argument(FuzzedDataProvider& in, int index) {
  const bool text = index >= 9;
  const int kind = in.ConsumeIntegralInRange(0, 9);
  // Mostly the class the argument needs; now and then another one.
  if (kind < 7) {
    if (!text) return double_array(in, index == 6 || index == 7);
    if (index == 9) return text_argument(file_name(in), index);
    return text_argument(in.ConsumeRandomLengthString(40), index);
  }
  if (kind == 7) {
    const mwSize m = in.ConsumeIntegralInRange<mwSize>(0, 4), n = in.ConsumeIntegralInRange<mwSize>(0, 4);
    return in.ConsumeBool() ? mxCreateDoubleMatrix(m, n, mxCOMPLEX) : mxCreateSparse(m, n, m * n, mxREAL);
  }
  if (kind == 8) {
    const mxClassID ids[] = {mxSINGLE_CLASS, mxINT32_CLASS, mxLOGICAL_CLASS, mxCHAR_CLASS};
    const mwSize dims[2] = {1, in.ConsumeIntegralInRange<mwSize>(0, 8)};
    return mxCreateNumericArray(2, dims, ids[in.ConsumeIntegralInRange(0, 3)], mxREAL);
  }
  return text ? double_array(in, false) : mxCreateString(in.ConsumeRandomLengthString(8).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  korvel_fuzz::ScratchDir::get().clear();
  text_with_nul = false;
  const int nrhs = in.ConsumeBool() ? 11 : in.ConsumeIntegralInRange(0, 12);
  std::vector<mxArray*> args;
  for (int k = 0; k < nrhs; ++k) args.push_back(argument(in, k));
  std::string id;
  try {
    std::vector<const mxArray*> prhs(args.begin(), args.end());
    mexFunction(0, nullptr, nrhs, prhs.data());
  } catch (const quillabrand::mx_standin::HostError& e) {
    id = e.id();
    check(!id.empty() && std::strlen(e.what()) > 0, "error without identifier or message");
  }
  if (!id.empty()) {
    if (id != "quillabrand:args" && id != "quillabrand:file" && id != "quillabrand:memory") {
      std::fprintf(stderr, "unexpected error id %s\n", id.c_str());
      std::abort();
    }
  } else {
    // A call that raised nothing wrote its file.
    check(nrhs >= 11, "a call with fewer than 11 arguments succeeded");
    check(!text_with_nul, "a text with a NUL character was taken");
    char name[256];
    check(mxGetString(args[9], name, sizeof name) == 0, "file name");
    std::string path = name;
    while (!path.empty() && path.back() == ' ') path.pop_back();
    struct stat st;
    check(::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0, "no file written");
  }
  for (mxArray* a : args) mxDestroyArray(a);
  return 0;
}
