// A toast notice holds 159 characters: one of 159 reaches the toast whole, one
// longer is made to fit within them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/platform/notice.h"

namespace {

struct sink {
    std::vector<std::string> toasts;
    static void toast(void* user, const char* text) { static_cast<sink*>(user)->toasts.push_back(text); }
};

TEST(NoticeToastLength, AToastOf159CharactersIsWholeAndALongerOneFitsIn159) {
    sink s;
    const fe_notify n = {sink::toast, nullptr, &s};
    std::string exact;
    for (int i = 0; exact.size() < 159; i++) exact += char('a' + i % 26);
    notify_toast(&n, "%s", exact.c_str());
    ASSERT_EQ(s.toasts.size(), 1u);
    EXPECT_EQ(s.toasts[0], exact);
    notify_toast(&n, "%s!", exact.c_str());
    ASSERT_EQ(s.toasts.size(), 2u);
    EXPECT_LE(s.toasts[1].size(), 159u);
    EXPECT_NE(s.toasts[1], exact + "!");
}

}  // namespace
