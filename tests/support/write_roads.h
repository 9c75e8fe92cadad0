#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>

#include "db/paced_write.h"

namespace kr::test {

// The two roads a list takes into the library: one transaction, or a run of short ones (a staged
// refresh, a first fill shown as it goes). A test of a list write runs each case on both.
enum class WriteRoad { OneTransaction, Staged };

inline std::string write_road_name(const ::testing::TestParamInfo<WriteRoad>& info) {
  return info.param == WriteRoad::Staged ? "Staged" : "OneTransaction";
}

// Every list of a row or more is staged, or none is, for as long as it lives.
class WriteRoadSwitch {
 public:
  explicit WriteRoadSwitch(WriteRoad road) {
    PacedWrite::set_min_rows_for_tests(road == WriteRoad::Staged ? 1 : std::numeric_limits<size_t>::max());
  }
  ~WriteRoadSwitch() { PacedWrite::set_min_rows_for_tests(std::nullopt); }
  WriteRoadSwitch(const WriteRoadSwitch&) = delete;
  WriteRoadSwitch& operator=(const WriteRoadSwitch&) = delete;
};

#define KR_BOTH_WRITE_ROADS(suite)                                                                                  \
  INSTANTIATE_TEST_SUITE_P(Roads, suite,                                                                            \
                           ::testing::Values(::kr::test::WriteRoad::OneTransaction, ::kr::test::WriteRoad::Staged), \
                           ::kr::test::write_road_name)

}  // namespace kr::test
