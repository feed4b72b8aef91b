#pragma once

#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace corvane::host_test {

// A plain X window for desktop tests, with the class, title and size a test gives it, made on
// a connection of its own and destroyed with the object. Tests of a program's windows (VS
// Code's, a terminal's) use it in place of the program.
class X11TestWindow {
public:
    X11TestWindow(const std::string& display, const std::string& instance, const std::string& className,
                  const std::string& title, std::uint16_t width = 480, std::uint16_t height = 360);
    ~X11TestWindow();
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    // 0 when the display could not be reached.
    std::uint32_t id() const { return window_; }
    void setTitle(const std::string& title);

private:
    std::uint32_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
};

}  // namespace corvane::host_test
