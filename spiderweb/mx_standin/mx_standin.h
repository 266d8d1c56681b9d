// C++ side of the MEX stand-in: the exception by which mexErrMsgIdAndTxt reports an error, as a
// host would, so that a test can check its identifier and message.
#pragma once

#include <stdexcept>
#include <string>

#include "mex.h"

namespace quillabrand::mx_standin {

// Thrown by mexErrMsgIdAndTxt. Derived from std::runtime_error as a real host's error is, so that
// a gateway that raised it inside its own catch-all would be caught re-labelled by the tests.
class HostError : public std::runtime_error {
 public:
  HostError(std::string id, const std::string& message)
      : std::runtime_error(message), id_(std::move(id)) {}
  const std::string& id() const { return id_; }

 private:
  std::string id_;
};

}  // namespace quillabrand::mx_standin
