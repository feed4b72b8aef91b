#pragma once

#include <optional>
#include <string>

namespace corvane {

// A C library that the program opens when it first needs it, rather than having the program
// loader load and relocate it (and every library it needs) before the host can serve a phone,
// and the functions the program calls in it, looked up by name. The library stays open for the
// rest of the process: its threads and callbacks may outlive any owner.
class SharedLibrary {
public:
    // Opens the library of that file name, found as the program loader finds its libraries.
    explicit SharedLibrary(const char* fileName);

    // Sets `function` to the library's function of that name; null when it has none, which
    // makes the library unusable.
    template <typename Function>
    void load(Function& function, const char* name) {
        function = reinterpret_cast<Function>(find(name));
    }

    // Why the library cannot be used (not installed, or lacking a function); nothing when it can.
    const std::optional<std::string>& error() const { return error_; }

private:
    void* find(const char* name);

    std::string fileName_;
    void* handle_;
    std::optional<std::string> error_;
};

}  // namespace corvane
