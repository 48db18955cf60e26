// The job rules that the wizard, the main window and "quorvane-cli create"
// share: job names and extension lists, with the texts both show.
#include "jobs/jobrules.h"
#include "jobs/jobslist.h"
#include "jobtestutil.h"

namespace {

TEST(JobRules, JobNamesAreCheckedOnTheirOwnAndAgainstTheJobs)
{
    JobsList jobs;
    jobs.Add(std::make_unique<TJob_FilesAndFolders>(QStringLiteral("Docs")));
    const struct {
        const char *name;
        JobNameCheck check;
        const char *error;
    } cases[] = {
        {"Photos", JobNameCheck::Valid, ""},
        {"  Photos 2024  ", JobNameCheck::Valid, ""},
        {"   ", JobNameCheck::Empty, ""},
        {"a/b", JobNameCheck::InvalidCharacters, "The following symbols are not allowed in the title:\n\n<>:\"/\\|?*"},
        {"what?", JobNameCheck::InvalidCharacters, "The following symbols are not allowed in the title:\n\n<>:\"/\\|?*"},
        {"two\tcolumns", JobNameCheck::ControlCharacters,
         "A job name cannot hold control characters such as tabs or line breaks."},
        {"line\nbreak", JobNameCheck::ControlCharacters,
         "A job name cannot hold control characters such as tabs or line breaks."},
        {" .. ", JobNameCheck::Unusable, "\"..\" cannot be used as a job name."},
        {"docs", JobNameCheck::Duplicate, "Job \"docs\" already exists. Please specify another name."},
        {" DOCS ", JobNameCheck::Duplicate, "Job \"DOCS\" already exists. Please specify another name."},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const JobNameCheck check = CheckJobName(name, jobs);
        EXPECT_EQ(check, c.check) << c.name;
        EXPECT_EQ(JobNameErrorText(check, name), QString::fromUtf8(c.error)) << c.name;
        // Without the list the same name passes unless its own text is refused.
        EXPECT_EQ(CheckJobName(name), c.check == JobNameCheck::Duplicate ? JobNameCheck::Valid : c.check) << c.name;
    }
}

TEST(JobRules, ExtensionListsAreNormalisedOrRefused)
{
    const struct {
        const char *typed;
        const char *stored;
        ExtensionListCheck check;
    } cases[] = {
        {" TXT; Doc ;", "txt;doc", ExtensionListCheck::Valid},
        {";exe;", "exe", ExtensionListCheck::Valid},
        {"  ", "", ExtensionListCheck::Empty},
        {";", "", ExtensionListCheck::Empty},
        {"*.txt", "*.txt", ExtensionListCheck::InvalidCharacters},
        {"txt,doc", "txt,doc", ExtensionListCheck::InvalidCharacters},
        {"a/b", "a/b", ExtensionListCheck::InvalidCharacters},
        {"a\\b", "a\\b", ExtensionListCheck::InvalidCharacters},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf8(c.typed);
        EXPECT_EQ(CheckExtensionList(text), c.check) << c.typed;
        EXPECT_EQ(text, QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_EQ(ExtensionListCharactersText(), QStringLiteral("Characters * . , \\ / are not allowed."));
    EXPECT_EQ(ExtensionListHint(QStringLiteral("\r\n")),
              QStringLiteral("Please specify extensions separated by ;\r\nExample: txt;doc;exe"));
}

} // namespace
