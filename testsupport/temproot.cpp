// A fresh temporary cabinet root folder for one test.
#include "testsupport/temproot.h"

#include "platform/fs/fs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Gives a test its own folder as the platform's file root and reaches the files in it through
// plain host streams.
TempRoot::TempRoot()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "trelvane-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so tmpl names the real folder only after this call.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    if (plat_FsSetRoot(m_path.c_str()) != 0)
        throw std::runtime_error("plat_FsSetRoot failed");
}

TempRoot::~TempRoot()
{
    // With an error code given, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempRoot::host(const char* drive, const char* name) const
{
    return m_path + "/" + drive + "/" + name;
}

void TempRoot::write(const char* drive, const char* name, const std::string& bytes) const
{
    // An existing file is emptied first; the drive's folder must already exist.
    std::ofstream f(host(drive, name), std::ios::binary);
    f << bytes;
}

std::string TempRoot::read(const char* drive, const char* name) const
{
    std::ifstream f(host(drive, name), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
