/*
 * Pins down the plain text rules that the account windows apply to typed input and to names and
 * domains sent by the service. Two tables run the e-mail and tenant name rules row by row, and the
 * remaining tests call one helper at a time with literal input. No window, client or shared state
 * is involved, so the tests can run in any order. Together they form a contract between helpers: a
 * name cut from an e-mail or picked from a reply must suit the same domain rules.
 */
#include "service/windows/AccountStrings.h"
#include "service/windows/EmailIDUtil.h"

#include <gtest/gtest.h>

using namespace EmailIDUtil;

struct EmailCase {
  const char *text;
  bool valid;
};
// The test framework finds this overload by the argument's type and uses it to name a failing row;
// without it the row would be printed as raw bytes.
void PrintTo(const EmailCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

class EmailFormat : public ::testing::TestWithParam<EmailCase> {};

// The text is read as UTF-8 because one row holds a letter outside ASCII, which the rule has to
// refuse as such and not as broken bytes.
TEST_P(EmailFormat, FollowsTheRule) {
  EXPECT_EQ(IsValidEmailIDFormat(QString::fromUtf8(GetParam().text)), GetParam().valid)
      << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmailFormat,
    ::testing::Values(EmailCase{"jo@acme.com", true}, EmailCase{"  jo@acme.com  ", true},
                      EmailCase{"j.o+x_y%z-1@a-b.c.de", true}, EmailCase{"@acme.com", true},
                      EmailCase{"jo smith@acme.com", false}, EmailCase{"jo@acme.com\t", false},
                      EmailCase{"@", false}, EmailCase{"", false}, EmailCase{"   ", false},
                      EmailCase{"joacme.com", false}, EmailCase{"jo@ac@me.com", false},
                      EmailCase{"jo@.com", false}, EmailCase{"jo@.acme.com", true},
                      EmailCase{"jo@acme.c", false}, EmailCase{"jo@acme.co", true},
                      EmailCase{"j.o@acme", false}, EmailCase{"jo@acme..com", false},
                      EmailCase{"jö@acme.com", false}, EmailCase{"jo@acme.com.", false}));

struct DomainCase {
  const char *text;
  bool valid;
};
void PrintTo(const DomainCase &c, std::ostream *os) {
  *os << '"' << c.text << '"';
}

// Separate from the e-mail suite so that each table has its own parameter type and its own rule.
class TenantDomain : public ::testing::TestWithParam<DomainCase> {};

TEST_P(TenantDomain, FollowsThePattern) {
  EXPECT_EQ(isValidDomain(QString::fromUtf8(GetParam().text)), GetParam().valid) << GetParam().text;
}

// A name starts and ends with a letter or digit and may hold dashes and underscores between them;
// one character is enough. The row ending in a line break matters because a pattern closed with a
// dollar sign can match just before it.
INSTANTIATE_TEST_SUITE_P(Table, TenantDomain,
                         ::testing::Values(DomainCase{"a", true}, DomainCase{"7", true},
                                           DomainCase{"acme", true}, DomainCase{"Ac_m-e2", true},
                                           DomainCase{"-acme", false}, DomainCase{"acme-", false},
                                           DomainCase{"_acme", false}, DomainCase{"acme_", false},
                                           DomainCase{"acme.com", false}, DomainCase{"", false},
                                           DomainCase{"ac me", false},
                                           DomainCase{"acme\n", false}));

// The function answers true when something is left after trimming, the reverse of what its name
// suggests, so callers must read true as filled in.
TEST(AccountInputRules, EmptinessTestAnswersForContent) {
  EXPECT_FALSE(IsEmailIDEmpty("   "));
  EXPECT_FALSE(IsEmailIDEmpty(""));
  EXPECT_TRUE(IsEmailIDEmpty(" a "));
  // Only blanks are trimmed: a tab counts as content.
  EXPECT_TRUE(IsEmailIDEmpty("\t"));
}

// An empty name passes here, so a caller that needs one has to test for it separately.
TEST(AccountInputRules, NameCharacters) {
  EXPECT_TRUE(isValidCharacters(""));
  EXPECT_TRUE(isValidCharacters("Jo_1-x"));
  EXPECT_FALSE(isValidCharacters("jo x"));
  EXPECT_FALSE(isValidCharacters("jo.x"));
}

// Schemes are stripped in any case and repeatedly, then everything from the first slash on is cut.
// That is why /acme leaves nothing, while the doubled scheme still leaves acme.
TEST(AccountInputRules, DomainCleaning) {
  const std::pair<const char *, const char *> cases[] = {
      {"https://www.acme.korvel.test/login", "www.acme.korvel.test"},
      {"HTTP://acme.korvel.test", "acme.korvel.test"},
      {"acme.korvel.test/", "acme.korvel.test"},
      {"/acme", ""},
      {"", ""},
      {"https://http://acme", "acme"},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(formattedDomain(in), QString(out)) << in;
}

// With no dot after the @ there is no label to keep, so jo@acme gives jo and a bare dash, while
// the full domain for the same address is empty. No @ or two of them give an empty result.
TEST(AccountInputRules, TenantSuggestionFromEmail) {
  EXPECT_EQ(suggestedTenantFromEmail("j.s@a.b.c"), "j-a-b");
  EXPECT_EQ(suggestedTenantFromEmail("jo@acme"), "jo-");
  EXPECT_EQ(suggestedTenantFromEmail("jo.acme.com"), "");
  EXPECT_EQ(suggestedTenantFromEmail("a@b@c.d"), "");
  EXPECT_EQ(domainFromLoginId("jo@a.b.c", "korvel.test"), "a-b.korvel.test");
  EXPECT_EQ(domainFromLoginId("jo@acme", "korvel.test"), "");
  EXPECT_EQ(domainFromLoginId("jo", "korvel.test"), "");
}

// The answer is trimmed and put in lower case, then must be the base domain itself or one valid
// tenant name and a dot before it. Comparing only the ending would let evilkorvel.test through.
TEST(AccountInputRules, ServerDomainMustBeATenantOfOurs) {
  const std::pair<const char *, const char *> cases[] = {
      {"acme.korvel.test", "acme.korvel.test"},
      {"  ACME.Korvel.Test ", "acme.korvel.test"},
      {"evil.example.com", ""},
      {"acme.korvel.test.evil.com", ""},
      {"korvel.test", "korvel.test"},
      {"a.b.korvel.test", ""},
      {"-x.korvel.test", ""},
      {"evilkorvel.test", ""},
      {"acme.korvel.test/path", ""},
      {"", ""},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(acceptedServerDomain(in, "korvel.test"), QString(out)) << in;
  EXPECT_EQ(acceptedServerDomain("acme.korvel.test", ""), "");
  // A single-host service: its own host and port, and nothing beside it.
  EXPECT_EQ(acceptedServerDomain("127.0.0.1:8443", "127.0.0.1:8443"), "127.0.0.1:8443");
  // The port is part of the comparison, so the same address on 8444 is another host.
  EXPECT_EQ(acceptedServerDomain("127.0.0.1:8444", "127.0.0.1:8443"), "");
  EXPECT_EQ(acceptedServerDomain("evil.com/x", "evil.com/x"), "") << "not a host";
}

// Blanks around the commas are trimmed, invalid names are dropped, and the list stops at three
// valid ones.
TEST(AccountInputRules, SuggestionsKeepOnlyValidTenantNames) {
  EXPECT_EQ(acceptedSuggestions("acme1, acme-2,acme_3,acme4"),
            QStringList({"acme1", "acme-2", "acme_3"}));
  EXPECT_EQ(acceptedSuggestions("bad.name,ok,-no"), QStringList({"ok"}));
  EXPECT_TRUE(acceptedSuggestions("").isEmpty());
}

// An unknown key comes back unchanged, so a text equal to its key means that the entry is missing.
TEST(AccountInputRules, StringTableHasTheMessages) {
  for (const char *key :
       {"Enter_Valid_ID_Msg", "Valid_Password_Msg", "Valid_DomainURL_Msg",
        "EMPTY_COMPANY_EMAILID_ERROR", "INVALID_EMAILID_ERROR", "EMPTY_DOMAIN_ERROR",
        "INVALID_DOMAIN_ERROR", "Enter_Full_Name_Msg", "PasswordDontMatch_Text", "Ok_Text",
        "Kelmar_Sign_Up_Text", "Forgot_Password", "Version_No_%@"}) {
    EXPECT_NE(AccountStrings::text(key), QString::fromLatin1(key)) << key;
  }
}
