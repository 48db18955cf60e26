#pragma once
// The tool's command line: a verb and a noun ("start backup", "stop job",
// "delete backup", "get versions", "start recovery") and options of the
// form -name:value or -name, names in any letter case.
#include <map>
#include <string>
#include <vector>

struct ToolArgs {
    std::string command; // "start backup", ... in lower case
    std::map<std::string, std::string> options; // lower-case name -> value ("" for a bare switch)
    std::string error;   // set when the line cannot be read

    bool has(const std::string &name) const { return options.count(name) != 0; }
    std::string value(const std::string &name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

ToolArgs ParseToolArgs(const std::vector<std::string> &args);

// The include list "-include:/,/home" as its entries.
std::vector<std::string> SplitIncludeList(const std::string &value);
