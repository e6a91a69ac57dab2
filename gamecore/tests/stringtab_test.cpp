// Tests of the phrase table.
//
// Phrase table: English until a language is set, the limits of indexes and languages, and every language's
// phrases holding the English one's format fields and only what the game text can show.
#include "gamecore/framework/stringtab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The format conversions of a phrase, in order ("%d%s").
std::string Conversions(const char* s)
{
    std::string c;
    for (; *s; s++)
        if (*s == '%' && s[1])
            c += std::string("%") + *++s;
    return c;
}

TEST(Stringtab, EnglishBeforeAnyLanguageIsSet)
{
    // In a fresh run of this program, where no other test has set a language.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(strcmp("FREE RACE FOR FIRST!", *stringtab_GetPhrase(0)) == 0 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

TEST(Stringtab, PhrasesAndLanguagesOutsideTheTablesAreRefused)
{
    EXPECT_EQ(1, stringtab_ModuleInit());
    stringtab_SetLanguage(0);
    ASSERT_NE(nullptr, stringtab_GetPhrase(0));
    EXPECT_STREQ("FREE RACE FOR FIRST!", *stringtab_GetPhrase(0));
    EXPECT_STREQ("AWESOME!", *stringtab_GetPhrase(74));
    EXPECT_EQ(nullptr, stringtab_GetPhrase(75));
    EXPECT_EQ(nullptr, stringtab_GetPhrase((unsigned)-1));
    EXPECT_STREQ("", *stringtab_GetPhrase(65));
    EXPECT_STREQ("", *stringtab_GetPhrase(67));
    stringtab_SetLanguage(2);
    EXPECT_STREQ("EN ATTENTE D'AUTRES JOUEURS", *stringtab_GetPhrase(61));
    stringtab_SetLanguage(5);
    stringtab_SetLanguage((unsigned)-1);
    EXPECT_STREQ("EN ATTENTE D'AUTRES JOUEURS", *stringtab_GetPhrase(61)) << "language 5 is ignored";
    stringtab_SetLanguage(0);
}

TEST(Stringtab, TheTellingRowsOfEachLanguage)
{
    // clang-format off
    struct Row { unsigned index; const char* text[STRINGTAB_NUM_LANGUAGES]; };
    const Row rows[] = {
        {28, {"1^SST^S", "1.", "1^SER^S", "1^SO^S", "1^SER^S"}},
        {29, {"2^SND^S", "2.", "2^S^AEME^S", "2^SO^S", "2^SDO^S"}},
        {39, {"12^STH^S", "12.", "12^S^AEME^S", "12^SO^S", "12^SAVO^S"}},
        {58, {"SECRET CODE: ", "GEHEIMCODE: ", "CODE SECRET: ", "CODICE SEGRETO: ", "C^EODIGO SECRETO: "}},
        {61, {"WAITING FOR OTHER PLAYERS", "WARTEN AUF ANDERE SPIELER", "EN ATTENTE D'AUTRES JOUEURS",
              "ATTESA DI ALTRI GIOCATORI", "ESPERANDO A OTROS JUGADORES"}},
        {62, {"YOU!", "DU!", "TOI!", "TU!", "T^EU!"}},
        {63, {"CAR", "AUTO", "VOITURE", "AUTO", "COCHE"}},
        {64, {"RACERS AHEAD", "FAHRER VORNE", "COUREURS DEVANT", "PILOTI AVANTI", "CORREDORES ADELANTE"}},
        {74, {"AWESOME!", "AWESOME!", "CHOUETTE!", "AWESOME!", "AWESOME!"}},
    };
    // clang-format on
    for (const Row& r : rows)
        for (unsigned l = 0; l < STRINGTAB_NUM_LANGUAGES; l++)
        {
            stringtab_SetLanguage(l);
            EXPECT_STREQ(r.text[l], *stringtab_GetPhrase(r.index))
                << "phrase " << r.index << ", language " << l;
        }
    stringtab_SetLanguage(0);
}

TEST(Stringtab, EveryPhraseKeepsTheEnglishFormatFieldsAndShowableCharacters)
{
    const char* const* english = stringtab_GetLanguageTable(0);
    EXPECT_EQ(nullptr, stringtab_GetLanguageTable(STRINGTAB_NUM_LANGUAGES));
    for (unsigned l = 0; l < STRINGTAB_NUM_LANGUAGES; l++)
    {
        const char* const* table = stringtab_GetLanguageTable(l);
        ASSERT_NE(nullptr, table);
        EXPECT_EQ(nullptr, table[STRINGTAB_NUM_PHRASES]) << "language " << l;
        for (unsigned i = 0; i < STRINGTAB_NUM_PHRASES; i++)
        {
            const char* s = table[i];
            ASSERT_NE(nullptr, s) << l << "/" << i;
            EXPECT_EQ(Conversions(english[i]), Conversions(s)) << l << "/" << i << ": " << s;
            // A phrase fits one laid-out string, with a formatted number or ordinal in its field.
            EXPECT_LE(strlen(s), 72u) << l << "/" << i << ": " << s;
            for (const char* p = s; *p; p++)
            {
                EXPECT_TRUE(*p >= 32 && *p <= 126) << l << "/" << i << ": " << s;
                if (*p == '^')
                {
                    // An escape names an accent or the small letters, and an accent stands over a letter.
                    ASSERT_NE(nullptr, strchr("ACEUS", p[1])) << l << "/" << i << ": " << s;
                    if (p[1] != 'S')
                    {
                        EXPECT_TRUE(p[2] >= 'A' && p[2] <= 'Z') << l << "/" << i << ": " << s;
                    }
                    p++;
                }
            }
        }
    }
}
TEST(Stringtab, TheCreditsToPlayPromptTakesTheSingularForOneCredit)
{
    const struct
    {
        unsigned nLanguage;
        int nCredits;
        const char* pszPrompt;
    } cases[] = {
        {0, 1, "%d CREDIT TO PLAY"},        {0, 2, "%d CREDITS TO PLAY"},
        {0, 0, "%d CREDITS TO PLAY"},       {1, 1, "%d KREDIT ZUM SPIELEN"},
        {1, 3, "%d KREDITE ZUM SPIELEN"},   {3, 1, "%d CREDITO PER GIOCARE"},
        {4, 2, "%d CR^EEDITOS PARA JUGAR"},
    };
    for (const auto& c : cases)
    {
        stringtab_SetLanguage(c.nLanguage);
        EXPECT_STREQ(c.pszPrompt, stringtab_CreditsToPlay(c.nCredits)) << c.nLanguage << "/" << c.nCredits;
    }
    stringtab_SetLanguage(0);
}
} // namespace
