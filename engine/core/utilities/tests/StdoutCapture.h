#pragma once
// Redirects file descriptor 1 into a temporary file for the length of a scope.
#include <unistd.h>

#include <cstdio>
#include <string>

class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        m_Saved = ::dup(1);
        m_File = std::tmpfile();
        ::dup2(::fileno(m_File), 1);
    }
    ~StdoutCapture() { Finish(); }

    // Restores standard output and answers everything written meanwhile.
    std::string Finish()
    {
        if (m_File == nullptr)
            return m_Text;
        std::fflush(stdout);
        ::dup2(m_Saved, 1);
        ::close(m_Saved);
        std::rewind(m_File);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
            m_Text.append(buffer, n);
        std::fclose(m_File);
        m_File = nullptr;
        return m_Text;
    }

private:
    int m_Saved = -1;
    std::FILE* m_File = nullptr;
    std::string m_Text;
};
