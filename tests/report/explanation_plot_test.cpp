// The numbers of the plot: fixed-point text with a given number of places,
// and the SVG document's coordinates written with it.

#include "report/explanation.hpp"
#include "report/explanation_numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace sshsum {
namespace {

// Rounded to nearest (ties to even) from the exact binary value, one digit
// before the point at least, never a leading zero before a nonzero digit.
TEST(ExplanationNumbers, FixedTextHasNoLeadingZero) {
  struct Case {
    double value;
    int places;
    std::string text;
  };
  const Case cases[] = {
      {980, 2, "980.00"},
      {1, 2, "1.00"},
      {-12.3, 2, "-12.30"},
      {108.75, 2, "108.75"},
      {999.996, 2, "1000.00"}, // the carry makes a new first digit
      {9.995, 2, "9.99"},      // 9.99499999999999921840299066388979554176...
      {0.5, 2, "0.50"},
      {0.004, 2, "0.00"},
      {-0.001, 2, "0.00"}, // rounds to zero: no sign
      {7, 0, "7"},
      {2.5, 0, "2"}, // a tie: to even
  };
  for (const Case &c : cases)
    EXPECT_EQ(fixed_text(c.value, c.places), c.text)
        << c.value << " to " << c.places;
}

// Every coordinate of the picture is a plain decimal with two places; the
// points of a series are at (100 + 560 n / 7680, 250 - 200 p / D) after
// every 120 values, p the error's place on the symmetric logarithmic axis
// (linear to 1, then a step per decade: 2 is at 1 + 1/9) and D the whole
// places it reaches (here 2); a non-finite error leaves its point out.
TEST(ExplanationNumbers, SvgNumbersArePlainDecimals) {
  RunAnalysis e;
  e.series.push_back({"sum_row", false, {2.0, -1.0, NAN, 0.5}});
  const std::string svg = explanation_svg(e);
  EXPECT_NE(svg.find(" width=\"980.00\" height=\"520.00\" viewBox=\"0 0 "
                     "980.00 520.00\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(" points=\"108.75,138.89 117.50,350.00 135.00,200.00\""),
            std::string::npos)
      << svg;
  const std::regex number_attribute(R"re( [a-z0-9]+="(-?[0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), number_attribute);
       it != std::sregex_iterator(); ++it) {
    const std::string number = (*it)[1];
    EXPECT_TRUE(
        std::regex_match(number, std::regex(R"(-?(0|[1-9][0-9]*)(\.[0-9]*)?)")))
        << number;
  }
}

} // namespace
} // namespace sshsum
