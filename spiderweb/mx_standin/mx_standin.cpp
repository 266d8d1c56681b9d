// Our own implementation of the MEX stand-in (see mex.h beside this file). Every array owns
// exactly as many elements as it has, so that a read past the end is caught by the address
// sanitizer just as it would corrupt or crash a real host.
#include "mx_standin.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Models host arrays on the heap and implements the MEX calls on them. The constructors end in
// make, which allocates zeroed storage and hands the caller an array to release with
// mxDestroyArray. The shape in dims and the number of elements held are kept apart because they
// differ for sparse arrays: queries count from dims, while copying text uses the held count. Host
// errors leave as a C++ exception.
struct mxArray_tag {
  mxClassID class_id = mxUNKNOWN_CLASS;
  bool complex = false;
  bool sparse = false;
  std::vector<mwSize> dims;
  std::size_t stored = 0;               // elements held: numel, or nzmax of a sparse array
  std::unique_ptr<double[]> real;       // double arrays (nullptr when empty)
  std::unique_ptr<double[]> imag;       // complex double arrays
  std::unique_ptr<unsigned char[]> raw; // other classes, characters as bytes
};

namespace {

std::size_t element_size(mxClassID id) {
  switch (id) {
    case mxCHAR_CLASS:
    case mxLOGICAL_CLASS:
      return 1;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
      return 4;
    default:
      return 8;
  }
}

std::size_t count_of(const std::vector<mwSize>& dims) {
  std::size_t n = 1;
  // One zero dimension makes the whole count 0; with no dimensions at all the result is 1.
  for (mwSize d : dims) n *= d;
  return n;
}

mxArray* make(mxClassID id, std::vector<mwSize> dims, std::size_t stored, bool complex,
              bool sparse) {
  auto* a = new mxArray_tag;
  a->class_id = id;
  a->complex = complex;
  a->sparse = sparse;
  a->dims = std::move(dims);
  a->stored = stored;
  // With nothing to store all three pointers stay null, which is what mxGetPr and mxGetChars then
  // return.
  if (stored != 0) {
    if (id == mxDOUBLE_CLASS) {
      a->real.reset(new double[stored]());
      if (complex) a->imag.reset(new double[stored]());
    } else {
      // Complex arrays of other classes keep both parts in one block, so 3 complex singles take 3
      // * 4 * 2 = 24 bytes.
      a->raw.reset(new unsigned char[stored * element_size(id) * (complex ? 2 : 1)]());
    }
  }
  return a;
}

}  // namespace

extern "C" {

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity flag) {
  // Shapes have at least two dimensions: a single dimension of 5 becomes 5 by 1.
  std::vector<mwSize> d(dims, dims + ndim);
  while (d.size() < 2) d.push_back(1);
  // Counted before the call below, since d is moved from there and arguments have no fixed order
  // of evaluation.
  const std::size_t n = count_of(d);
  return make(classid, std::move(d), n, flag == mxCOMPLEX, false);
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  return make(mxDOUBLE_CLASS, {m, n}, m * n, flag == mxCOMPLEX, false);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  a->real[0] = value;
  return a;
}

mxArray* mxCreateString(const char* str) {
  const std::size_t n = std::strlen(str);
  // An empty text is 0 by 0. No terminating NUL is stored, so a reader must go by the element
  // count.
  mxArray* a = make(mxCHAR_CLASS, {n == 0 ? 0u : 1u, n}, n, false, false);
  if (n != 0) std::memcpy(a->raw.get(), str, n);
  return a;
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  return mxCreateNumericArray(ndim, dims, mxCHAR_CLASS, mxREAL);
}

mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag) {
  // A 1000 by 1000 array with nzmax 5 reports 1000000 elements but holds 5 doubles. A caller must
  // test mxIsSparse before it reads as many values as mxGetNumberOfElements gives.
  return make(mxDOUBLE_CLASS, {m, n}, nzmax == 0 ? 1 : nzmax, flag == mxCOMPLEX, true);
}

void mxDestroyArray(mxArray* pm) { delete pm; }

size_t mxGetNumberOfElements(const mxArray* pm) { return count_of(pm->dims); }
bool mxIsDouble(const mxArray* pm) { return pm->class_id == mxDOUBLE_CLASS; }
bool mxIsComplex(const mxArray* pm) { return pm->complex; }
bool mxIsSparse(const mxArray* pm) { return pm->sparse; }
bool mxIsChar(const mxArray* pm) { return pm->class_id == mxCHAR_CLASS; }

// Also null for classes other than double, whose elements live in raw.
double* mxGetPr(const mxArray* pm) { return pm->real.get(); }

mxChar* mxGetChars(const mxArray* pm) {
  return pm->class_id == mxCHAR_CLASS ? reinterpret_cast<mxChar*>(pm->raw.get()) : nullptr;
}

int mxGetString(const mxArray* pm, char* str, mwSize strlen) {
  if (pm->class_id != mxCHAR_CLASS || strlen == 0) return 1;
  const std::size_t n = pm->stored;
  // One place is kept for the NUL: "abc" fits a buffer of 4 and gives 0, while a buffer of 3
  // receives "ab" and gives 1.
  const std::size_t copied = n < strlen ? n : strlen - 1;
  if (copied != 0) std::memcpy(str, pm->raw.get(), copied);
  str[copied] = '\0';
  return copied == n ? 0 : 1;
}

void mexErrMsgIdAndTxt(const char* errorid, const char* errormsg, ...) {
  va_list args;
  va_start(args, errormsg);
  va_list again;
  // The measuring pass below uses up args, so the formatting pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, errormsg, args);
  va_end(args);
  std::string message(n > 0 ? static_cast<std::size_t>(n) : 0u, '\0');
  // The size passed includes the terminating NUL, which lands on the string's own terminator.
  if (n > 0) std::vsnprintf(message.data(), message.size() + 1, errormsg, again);
  va_end(again);
  // Thrown after both va_end calls, because nothing below a throw would run.
  throw quillabrand::mx_standin::HostError(errorid, message);
}

}  // extern "C"
