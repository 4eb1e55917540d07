// SelectTemplateKey gives the key and values of MakeSelectTemplate for every text, also for texts
// of a form met before with other numbers, and numbers where they are no values (TOP, names with
// digits, real numbers, text, dates, brackets, parameters of the SQL's own).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dao/JetSqlTranslator.h"

using namespace fenrik::dao;

namespace {

// Pairs of a SELECT and a filter, in groups of texts of one form but for their numbers.
const std::vector<std::pair<std::string, std::string>> kTexts = {
    {"Select * from GlzSys", "ID=5"},
    {"Select * from GlzSys", "ID=12345"},
    {"Select * from GlzSys", "ID=5 and ChromicsIndex=0"},
    {"Select * from GlzSys", "ID=7 and ChromicsIndex=2"},
    {"Select * from GlzSys", ""},
    {"Select * from GlzSys where ID > 0", ""},
    {"Select * from GlzSys where ID > 7", ""},
    {"SELECT * FROM GlassList WHERE ParentID = 5 AND ChromicsIndex = 0", ""},
    {"SELECT * FROM GlassList WHERE ParentID = 77 AND ChromicsIndex = 3", ""},
    {"SELECT * FROM GlassList WHERE ParentID = 77 AND ChromicsIndex = -1", ""},
    {"SELECT * FROM GlassList WHERE ParentID = 5 AND ChromicsIndex = 0 AND Index IN (1,2,3)", ""},
    {"SELECT * FROM GlassList WHERE ParentID = 6 AND ChromicsIndex = 1 AND Index IN (4,5,6)", ""},
    {"SELECT * FROM GlassList WHERE ParentID IN (1, 2)", ""},
    {"SELECT TOP 5 * FROM Glass WHERE ID = 3", ""},
    {"SELECT TOP 6 * FROM Glass WHERE ID = 3", ""},
    {"SELECT TOP 5 * FROM Glass WHERE ID = 4", ""},
    {"SELECT ID + 1 AS N FROM Glass WHERE ID = 3", ""},
    {"SELECT ID + 2 AS N FROM Glass WHERE ID = 4", ""},
    {"SELECT * FROM GlassList WHERE T1SHGC = 1", ""},
    {"SELECT * FROM GlassList WHERE T2SHGC = 1", ""},
    {"SELECT * FROM Glass WHERE Tsol = 1.5", ""},
    {"SELECT * FROM Glass WHERE Tsol = 2.5", ""},
    {"SELECT * FROM Glass WHERE Tsol = .5", ""},
    {"SELECT * FROM Glass WHERE Tsol = 1e5", ""},
    {"SELECT * FROM Glass WHERE Tsol = 2e5", ""},
    {"SELECT * FROM Glass WHERE Name = '5'", ""},
    {"SELECT * FROM Glass WHERE Name = '6'", ""},
    {"SELECT * FROM [Glass 2] WHERE ID = 5", ""},
    {"SELECT * FROM [Glass 3] WHERE ID = 5", ""},
    {"SELECT * FROM [Glass 2] WHERE ID = 6", ""},
    {"SELECT * FROM [Glass 2] WHERE [ID] = 6", ""},
    {"SELECT * FROM [Glass 2] WHERE [ID] = 7", ""},
    {"[GapList]", "ParentID=5"},
    {"[GapList]", "ParentID=77"},
    {"[GapList]", "ParentID=77 and [Index]=2"},
    {"[GapList]", "ParentID=78 and [Index]=3"},
    {"[GlzSys]", "ID=5"},
    {"[GlzSys]", ""},
    {"SELECT [Tdw-K], [Tdw-ISO] FROM GlzSys WHERE ID = 5", ""},
    {"SELECT [Tdw-K], [Tdw-ISO] FROM GlzSys WHERE ID = 6", ""},
    {"SELECT [T 5] FROM [G 5] WHERE ID = 5", ""},
    {"SELECT [T 5] FROM [G 5] WHERE ID = 6", ""},
    {"SELECT [T 6] FROM [G 5] WHERE ID = 6", ""},
    {"SELECT * FROM [Glass]5", ""},
    {"SELECT * FROM [Glass]6", ""},
    {"SELECT [a]]5] FROM Glass WHERE ID = 5", ""},
    {"SELECT [a]]6] FROM Glass WHERE ID = 5", ""},
    {"SELECT * FROM Glass WHERE Created = #1/2/2003#", ""},
    {"SELECT * FROM Glass WHERE Created = #1/3/2003#", ""},
    {"SELECT * FROM Glass WHERE ID = 5 AND Name = ?", ""},
    {"SELECT * FROM Glass WHERE ID = 6 AND Name = ?", ""},
    {"SELECT * FROM Glass WHERE ID = $5", ""},
    {"SELECT * FROM Glass WHERE ID = 1234567890123456789", ""},
    {"SELECT * FROM Glass WHERE ID = 123456789012345678", ""},
    {"SELECT * FROM Glass WHERE ID = 000", ""},
    {"SELECT * FROM Glass WHERE ID = 5", "Flip=1"},
    {"SELECT * FROM Glass WHERE ID = 6", "Flip=2"},
};

// MakeSelectTemplate serves as the reference: each pair goes through it and through
// SelectTemplateKey, and both must agree. Nothing is reset between pairs, so what
// SelectTemplateKey may keep of a form from earlier texts is still there for later ones.
TEST(JetTemplateFormTest, GivesWhatTheTemplateGives) {
    // twice over, forwards and backwards: every text once as the first of its form, once after another
    std::vector<std::pair<std::string, std::string>> order = kTexts;
    // Reversal changes which numbers a form is met with first: going forwards ID=5 comes before
    // ID=12345, going backwards after it. The last pair of the list also runs twice in a row here,
    // the plain repeat of one text.
    order.insert(order.end(), kTexts.rbegin(), kTexts.rend());
    // In this last pass every text comes after all the others of its form, whatever its place in
    // the list.
    order.insert(order.end(), kTexts.begin(), kTexts.end());
    for (const auto& [sql, filter] : order) {
        SCOPED_TRACE(sql + " | " + filter);
        // The expected result is worked out anew for each pair instead of being written down, so
        // the test fixes agreement of the two functions and not a particular layout of the key.
        const JetSelectTemplate expected = JetSqlTranslator::MakeSelectTemplate(sql, filter);
        // Key, values and made are fresh in each round; results left over from the pair before
        // could otherwise pass for an answer.
        std::string key;
        std::vector<std::int64_t> values;
        std::optional<JetSelectTemplate> made;
        JetSqlTranslator::SelectTemplateKey(sql, filter, key, values, made);
        EXPECT_EQ(key, expected.key);
        // Comparing the vectors covers count and order too, so a number taken as a value by just
        // one of the two functions, such as the 5 of TOP 5, shows up as an extra element.
        EXPECT_EQ(values, expected.values);
        // SelectTemplateKey may leave made empty, which is accepted here. When it is filled, its
        // key has to match as well, or a template would be stored or used under the wrong key.
        if (made) {
            EXPECT_EQ(made->key, expected.key);
        }
    }
}

// An opening bracket that is never closed must make both functions throw. Only std::exception is
// asked for, so the exact type may differ between them.
TEST(JetTemplateFormTest, ATextThatCannotBeReadFailsAsTheTemplateDoes) {
    std::string key;
    std::vector<std::int64_t> values;
    std::optional<JetSelectTemplate> made;
    EXPECT_THROW(JetSqlTranslator::MakeSelectTemplate("SELECT * FROM [Glass WHERE ID = 5", ""), std::exception);
    // The same text has just failed in MakeSelectTemplate; the key function has to refuse it too
    // and not return a key for it.
    EXPECT_THROW(JetSqlTranslator::SelectTemplateKey("SELECT * FROM [Glass WHERE ID = 5", "", key, values, made), std::exception);
    // Here the SELECT part is well formed and only the filter has the open bracket, so the failure
    // has to come from reading the filter.
    EXPECT_THROW(JetSqlTranslator::MakeSelectTemplate("[GapList]", "ParentID=5 and [Index=2"), std::exception);
    EXPECT_THROW(JetSqlTranslator::SelectTemplateKey("[GapList]", "ParentID=5 and [Index=2", key, values, made), std::exception);
}

}  // namespace
