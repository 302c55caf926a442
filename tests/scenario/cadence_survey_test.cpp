// The table of docs/distinctive-ring.md is what the survey prints: after a
// change that moves it, run build/korvel-cadence-table and put its output
// into the page.
#include "scenario/cadence_survey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

TEST(CadenceSurvey, ThePublishedTableIsWhatTheSurveyPrints) {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/docs/distinctive-ring.md", std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(page.empty());
    std::string table = surveyReport(SurveySettings{});
    EXPECT_NE(page.find(table), std::string::npos) << "the survey now prints:\n" << table;
}

}  // namespace
