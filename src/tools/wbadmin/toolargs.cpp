#include "tools/wbadmin/toolargs.h"

#include <algorithm>
#include <cctype>

namespace {
std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A value a shell-less caller may still have put in double quotes.
std::string unquote(const std::string &v)
{
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        return v.substr(1, v.size() - 2);
    return v;
}
} // namespace

ToolArgs ParseToolArgs(const std::vector<std::string> &args)
{
    ToolArgs out;
    if (args.size() < 2) {
        out.error = "A command is missing.";
        return out;
    }
    out.command = lower(args[0]) + " " + lower(args[1]);
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() < 2 || a[0] != '-') {
            out.error = "Unexpected argument: " + a;
            return out;
        }
        const size_t colon = a.find(':');
        const std::string name = lower(a.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        out.options[name] = colon == std::string::npos ? std::string() : unquote(a.substr(colon + 1));
    }
    return out;
}

std::vector<std::string> SplitIncludeList(const std::string &value)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (item.size() > 1 && item.back() == '/')
            item.pop_back();
        if (!item.empty() && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}
