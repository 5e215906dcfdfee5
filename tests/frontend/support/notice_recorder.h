// A notice sink for tests: keeps every toast and error box the code under test
// sends, in the order they came.
#pragma once
#include <string>
#include <vector>

#include "frontend/platform/notice.h"

struct notice_recorder {
    std::vector<std::string> toasts;
    std::vector<std::string> boxes;  // "title|text"

    fe_notify sink() {
        return fe_notify{[](void* u, const char* t) { static_cast<notice_recorder*>(u)->toasts.push_back(t); },
                         [](void* u, const char* title, const char* text) {
                             static_cast<notice_recorder*>(u)->boxes.push_back(std::string(title) + "|" + text);
                         },
                         this};
    }
    // The last toast, "" before any.
    std::string last_toast() const { return toasts.empty() ? std::string() : toasts.back(); }
};
