/*
 * Opens a library with dlopen and finds its functions by name, keeping the first failure as the
 * error text.
 */
#include "core/model/SharedLibrary.h"

#include <dlfcn.h>

namespace corvane {

SharedLibrary::SharedLibrary(const char* fileName)
    : fileName_(fileName), handle_(dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) error_ = std::string("Cannot open ") + dlerror();
}

void* SharedLibrary::find(const char* name) {
    if (!handle_) return nullptr;
    void* function = dlsym(handle_, name);
    // Later missing functions leave the first message in place.
    if (!function && !error_) error_ = fileName_ + " lacks " + name;
    return function;
}

}  // namespace corvane
