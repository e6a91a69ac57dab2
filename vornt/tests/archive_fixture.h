// A test fixture for the archive reader, object loader and tagged records.
//
// Test fixture for the archive reader, object loader and tagged records: a fresh arena and cabinet root,
// archives written by the writer, and the diagnostics collected.
#pragma once

#include "testsupport/lowtest.h"
#include "testsupport/temproot.h"
#include "vornt/tests/print_log.h"
#include "tools/r2gen.h"
#include "vornt/base/gameheap.h"
#include "vornt/base/obsys.h"
#include "vornt/base/r2file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// A template row for a field of structure S.
// clang-format off
#define TAG_ROW(S, tag, type, store, size, field) {tag, type, store, size, offsetof(S, field)}
// clang-format on

class ArchiveTest : public LowTest
{
  protected:
    static constexpr unsigned kArenaSize = 2u << 20;
    static constexpr const char* kPath = "c:\\test.r2";

    void SetUp() override
    {
        Messages().clear();
        R2file_pfnPrint = PrintLog::Collect;
        Obsys_Hooks = ObsysHooks_t{};
        gameheap_ModuleInit(Arena(), kArenaSize, 0);
        obsys_ModuleInit();
        obsys_ClearLoadInterrupt();
        r2file_ModuleInit();
    }

    void TearDown() override
    {
        r2file_Close();
        obsys_Reset();
        Obsys_Hooks = ObsysHooks_t{};
        R2file_pfnPrint = PrintLog::Ignore;
    }

    // Writes the archive as C:\TEST.R2 and opens it; the reader's result.
    int Open(const r2gen::Archive& a, const r2gen::WriteOptions& options = {})
    {
        image = a.build(options);
        image.write(root.host("c", "TEST.R2"));
        return r2file_OpenForRead(kPath);
    }

    // 1 when a diagnostic containing text was printed.
    static bool Printed(const std::string& text)
    {
        return PrintLog::Printed(text);
    }

    static std::vector<std::string>& Messages()
    {
        return PrintLog::Lines();
    }

    static unsigned char* Arena()
    {
        alignas(16) static unsigned char arena[kArenaSize];
        return arena;
    }

    static char* ObjectEnd()
    {
        return (char*)obsys_GetFreeMemPointer();
    }

    // A poke of the little-endian word v at dataOffset of the object's data (past its kind word).
    static r2gen::Poke PokeWord(const std::string& object, uint32_t dataOffset, uint32_t v)
    {
        r2gen::Poke p;
        p.object = object;
        p.offset = 4 + dataOffset;
        for (int i = 0; i < 4; i++)
            p.bytes.push_back((uint8_t)(v >> (8 * i)));
        return p;
    }

    static unsigned Word(const void* p, unsigned offset)
    {
        unsigned w;
        memcpy(&w, (const char*)p + offset, 4);
        return w;
    }

    TempRoot root;
    r2gen::Image image;
};
