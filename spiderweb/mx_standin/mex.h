/*
 * Stand-in for the C MEX interface, so that the quillabrand gateway can be compiled and called
 * without a host (unit tests, sanitizer builds). It declares the calls the gateway makes, with the
 * names and meaning of the documented C MEX API, plus the array constructors the tests need.
 * Our own code: arrays live in the process heap, a host error is a C++ exception
 * (quillabrand::mx_standin::HostError, see mx_standin.h). The plug-in itself is compiled against
 * the host's real mex.h instead.
 */
#ifndef QUILLABRAND_MX_STANDIN_MEX_H
#define QUILLABRAND_MX_STANDIN_MEX_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef size_t mwSize; /* element counts and dimensions */

typedef struct mxArray_tag mxArray; /* opaque array handle */

typedef char mxChar; /* one element of a character array (a byte of UTF-8 text, as in Octave) */

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* The array classes the tests use. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCHAR_CLASS,
  mxLOGICAL_CLASS,
  mxDOUBLE_CLASS,
  mxSINGLE_CLASS,
  mxINT32_CLASS
} mxClassID;

/* Constructors (full arrays are zero-filled) and destructor. */
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity flag);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateString(const char* str); /* 1-by-strlen(str) character array */
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims); /* filled with NUL characters */
mxArray* mxCreateSparse(mwSize m, mwSize n, mwSize nzmax, mxComplexity flag);
void mxDestroyArray(mxArray* pm);

/* Queries. */
size_t mxGetNumberOfElements(const mxArray* pm);
bool mxIsDouble(const mxArray* pm);
bool mxIsComplex(const mxArray* pm);
bool mxIsSparse(const mxArray* pm);
bool mxIsChar(const mxArray* pm);

/* Real part of a double array, in column-major element order; NULL when it is empty. */
double* mxGetPr(const mxArray* pm);

/* The elements of a character array, in column-major order; NULL for other arrays or when it is
 * empty. */
mxChar* mxGetChars(const mxArray* pm);

/* Copies a character array into str as a NUL-terminated text of at most strlen-1 characters.
 * Returns 0 on success, 1 when pm is not a character array or the text does not fit (the part
 * that fits is then copied). */
int mxGetString(const mxArray* pm, char* str, mwSize strlen);

/* Raises an error with an identifier in the calling host; does not return. */
void mexErrMsgIdAndTxt(const char* errorid, const char* errormsg, ...);

/* The gateway that every MEX file defines. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

#ifdef __cplusplus
}
#endif

#endif /* QUILLABRAND_MX_STANDIN_MEX_H */
