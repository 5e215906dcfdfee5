// A toast notice holds 159 characters: one of 159 reaches the toast whole, one
// longer is made to fit them, its name shortened in its middle and the words
// after it kept; a failed file operation with a long path fills them, its path
// shortened and the system's reason whole at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "frontend/platform/notice.h"
#include "frontend/platform/platform.h"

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
    // The name gives up the one character too many (and three for the dots):
    // its start and its end stay, and so does the format's own "!".
    const std::string& fitted = s.toasts[1];
    EXPECT_EQ(fitted.size(), 159u) << fitted;
    const size_t dots = fitted.find("...");
    ASSERT_NE(dots, std::string::npos) << fitted;
    ASSERT_GT(dots, 0u) << fitted;
    EXPECT_EQ(fitted.substr(0, dots), exact.substr(0, dots)) << "the name's start: " << fitted;
    const std::string end = fitted.substr(dots + 3);
    ASSERT_GT(end.size(), 1u) << fitted;
    EXPECT_EQ(end, exact.substr(exact.size() - (end.size() - 1)) + "!") << "the name's end, then the words: " << fitted;
}

TEST(NoticeToastLength, AFileFailureWithALongPathFillsTheToastWithItsReasonWhole) {
    sink s;
    const fe_notify n = {sink::toast, nullptr, &s};
    std::string path = "/home/player";
    while (path.size() < 300) path += "/a_long_folder_name";
    path += "/nvram.bin";
    notify_file_failure(&n, "Could not save", path.c_str(), EACCES);
    ASSERT_EQ(s.toasts.size(), 1u);
    const std::string& t = s.toasts[0];
    const std::string reason = std::string(": ") + plat_error_text(EACCES);
    EXPECT_EQ(t.size(), 159u) << t;
    EXPECT_EQ(t.rfind("Could not save /home", 0), 0u) << t;
    ASSERT_GE(t.size(), reason.size());
    EXPECT_EQ(t.substr(t.size() - reason.size()), reason) << t;
    EXPECT_NE(t.find("nvram.bin"), std::string::npos) << "the file name stays: " << t;
}

}  // namespace
