// A fresh temporary cabinet root folder for one test, removed again afterwards.
#pragma once

#include <string>

// Creates a temporary folder, makes it the platform's root (drives c, d, a) and removes it when destroyed.
class TempRoot
{
  public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;
    // The root folder's host path.
    const std::string& path() const
    {
        return m_path;
    }
    // Host path of a file on a drive folder, e.g. host("d", "Oper1.nvr").
    std::string host(const char* drive, const char* name) const;
    // Writes bytes to a host file below the root (creating it).
    void write(const char* drive, const char* name, const std::string& bytes) const;
    // Reads a host file below the root ("" when missing).
    std::string read(const char* drive, const char* name) const;

  private:
    std::string m_path;
};
