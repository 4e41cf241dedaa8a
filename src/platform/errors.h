// The two ways control leaves a screen other than by returning.
#pragma once

#include <stdexcept>
#include <string>

namespace korv {

// Ends the process: thrown after the close handler or the exit item has saved,
// and caught only in main, so every screen unwinds on the way out.
struct GameExit {
    int code = 0;
};

// A failure that a screen does not handle itself, such as a picture that the
// platform's loader cannot read. It carries a number and a description for the
// message box that reports it.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }

  private:
    int number_;
};

}  // namespace korv
