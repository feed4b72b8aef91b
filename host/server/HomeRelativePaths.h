#pragma once

#include <QtCore/QString>

#include <string>

namespace corvane {

// The text with every path inside `home` written from "~" ("/home/ann/.corvane/x.md" becomes
// "~/.corvane/x.md"): the failures the phone link tells a phone name files as the user sees
// them, without the host account's folders. A home of "/" or none leaves the text as it is.
std::string withHomeRelativePaths(std::string text, const QString& home);

}  // namespace corvane
