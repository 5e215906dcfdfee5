// The tables of a Markdown document, read as its reader reads them, for the
// tests that hold the README's tables to the program: the tables of a section
// ("## Name" up to the next heading of that level), each a header and rows of
// trimmed cells, and the pieces a cell says things in (its parts between
// commas, what stands in parentheses, its code spans).
#pragma once
#include <string>
#include <vector>

namespace readme_tables {

struct table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

inline std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The parts of a text between the separators, trimmed; empty parts are left out.
inline std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= text.size()) {
        size_t next = text.find(separator, at);
        if (next == std::string::npos) next = text.size();
        const std::string part = trimmed(text.substr(at, next - at));
        if (!part.empty()) out.push_back(part);
        at = next + separator.size();
    }
    return out;
}

// The cells of a table line ("| a | b |").
inline std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> out;
    std::string body = trimmed(line);
    if (body.empty() || body.front() != '|') return out;
    body = body.substr(1);
    if (!body.empty() && body.back() == '|') body.pop_back();
    size_t at = 0;
    while (at <= body.size()) {
        size_t next = body.find('|', at);
        if (next == std::string::npos) next = body.size();
        out.push_back(trimmed(body.substr(at, next - at)));
        at = next + 1;
    }
    return out;
}

inline bool is_rule(const std::vector<std::string>& cells) {
    for (const std::string& c : cells)
        if (c.find_first_not_of("-: ") != std::string::npos) return false;
    return !cells.empty();
}

// The tables of the section under "## heading", in order.
inline std::vector<table> tables_under(const std::string& doc, const std::string& heading) {
    std::vector<table> out;
    bool in_section = false, in_table = false;
    size_t at = 0;
    while (at < doc.size()) {
        size_t end = doc.find('\n', at);
        if (end == std::string::npos) end = doc.size();
        const std::string line = doc.substr(at, end - at);
        at = end + 1;
        if (line.rfind("## ", 0) == 0) {
            in_section = trimmed(line.substr(3)) == heading;
            in_table = false;
            continue;
        }
        if (!in_section) continue;
        const std::vector<std::string> cells = cells_of(line);
        if (cells.empty()) {
            in_table = false;
            continue;
        }
        if (!in_table) {
            out.push_back({cells, {}});
            in_table = true;
        } else if (!is_rule(cells)) {
            out.back().rows.push_back(cells);
        }
    }
    return out;
}

// A cell's parts between the commas that stand outside parentheses.
inline std::vector<std::string> top_level_parts(const std::string& cell) {
    std::vector<std::string> out;
    std::string part;
    int depth = 0;
    for (char c : cell) {
        if (c == '(') depth++;
        if (c == ')' && depth > 0) depth--;
        if (c == ',' && depth == 0) {
            if (!trimmed(part).empty()) out.push_back(trimmed(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!trimmed(part).empty()) out.push_back(trimmed(part));
    return out;
}

// What stands before a text's first " (" (the whole text when it has none).
inline std::string before_parentheses(const std::string& text) { return trimmed(text.substr(0, text.find(" ("))); }

// What the text's parentheses hold, each group whole.
inline std::vector<std::string> in_parentheses(const std::string& text) {
    std::vector<std::string> out;
    int depth = 0;
    std::string group;
    for (char c : text) {
        if (c == ')' && depth > 0 && --depth == 0) {
            out.push_back(trimmed(group));
            group.clear();
            continue;
        }
        if (depth > 0) group += c;
        if (c == '(') depth++;
    }
    return out;
}

// The text between backticks.
inline std::vector<std::string> code_spans(const std::string& text) {
    std::vector<std::string> out;
    for (size_t a = text.find('`'); a != std::string::npos;) {
        const size_t b = text.find('`', a + 1);
        if (b == std::string::npos) break;
        out.push_back(text.substr(a + 1, b - a - 1));
        a = text.find('`', b + 1);
    }
    return out;
}

}  // namespace readme_tables
