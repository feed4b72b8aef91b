# Precompiled headers. Most of what a unity batch parses is the same system headers: the
# standard library, nlohmann::json, Qt and QCoro, GoogleTest. The targets that compile with the
# same flags form a group; the first target of a group parses its headers once and the others
# reuse that (REUSE_FROM), so a group's flags must not differ in what the compilers check (the
# optimisation level, the sanitizers, position independence). The groups: the host's libraries
# (with the test doubles and the program), the core's tests, the host's tests with their support.
# The core's libraries have none: they are the fuzzed code, which CI must build as
# scripts/fuzz does elsewhere, so that both fuzz the same inputs (a precompiled header changes
# the code's layout). clang loads the parts of a precompiled header that a unit uses and
# compiles a unit of the sanitized build in about a sixth less time; GCC 12 restores all of it,
# and compiled these units more slowly with one than without, so only clang builds use them.
# clang writes the build folder's path into a precompiled header, so ccache finds what it cached
# for one only in the same folder: CI, which builds in the same place every run, switches them
# on (scripts/test --ci); checkouts in other places, developers' among them, share the cache
# without them. ccache caches the units that use them only with the sloppiness that
# scripts/lib/build.sh gives it.
option(CORVANE_PRECOMPILED_HEADERS "Parse the common system headers once per group of targets (clang)" OFF)

set(corvane_pch_standard_library
  <algorithm> <array> <chrono> <cstddef> <cstdint> <expected> <functional> <map> <memory> <optional> <set>
  <string> <string_view> <unordered_map> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(corvane_pch_host ${corvane_pch_standard_library}
  <QtCore/QByteArray> <QtCore/QDir> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QLoggingCategory> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QProcess> <QtCore/QString> <QtCore/QStringList> <QtCore/QTimer> <QtCore/QUrl>
  <QtNetwork/QTcpServer> <QtNetwork/QTcpSocket> <QtDBus/QDBusConnection> <QtDBus/QDBusMessage>
  <QtGui/QImage> <QtWidgets/QWidget>
  <qcoro/qcorotask.h>)
set(corvane_pch_core_tests ${corvane_pch_standard_library} <gtest/gtest.h> <gmock/gmock.h>)
set(corvane_pch_host_tests ${corvane_pch_host} <gtest/gtest.h> <gmock/gmock.h> <QtCore/QTemporaryDir>)

# corvane_precompile_headers(<target> <group> [OWN])
# Gives <target> the precompiled headers of <group> (host, core_tests or host_tests). OWN
# makes the target precompile them itself, for a target whose flags differ from its group's
# (GLib's and GStreamer's libraries add -pthread); the group's first other target makes those
# that the rest of the group reuses.
function(corvane_precompile_headers target group)
  if(NOT CORVANE_PRECOMPILED_HEADERS OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "OWN" "" "" ${ARGN})
  # Without the headers' times in it, a precompiled header that ccache restores in another
  # checkout, or after a fresh clone, still matches the headers.
  target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  get_property(owner GLOBAL PROPERTY CORVANE_PCH_OWNER_${group})
  if(owner AND NOT ARG_OWN)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${corvane_pch_${group}})
    if(NOT ARG_OWN)
      set_property(GLOBAL PROPERTY CORVANE_PCH_OWNER_${group} ${target})
    endif()
  endif()
endfunction()
