#include "host/platform/network/SystemNetworkInterfaceSource.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>

namespace corvane {
namespace {

TEST(SystemNetworkInterfaceSourceTest, ListsTheLoopbackAddress) {
    const auto list = SystemNetworkInterfaceSource().addresses();
    ASSERT_TRUE(list);
    EXPECT_TRUE(std::ranges::any_of(*list, [](const InterfaceAddress& entry) {
        return entry.ipv4Text() == "127.0.0.1" && (entry.flags & IFF_LOOPBACK) && !entry.name.empty();
    }));
}

}  // namespace
}  // namespace corvane
