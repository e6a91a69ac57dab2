// Diagnostics of the modules under test, collected: a printf-like sink and a search of what it received.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

struct PrintLog
{
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    // 1 when a line containing text was printed.
    static bool Printed(const std::string& text)
    {
        for (const std::string& m : Lines())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }

    // The sink to install in a module's print hook.
    static void Collect(const char* format, ...)
    {
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        Lines().push_back(text);
    }

    static void Ignore(const char*, ...) {}
};
