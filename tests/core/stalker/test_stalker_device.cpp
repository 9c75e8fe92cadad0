#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "stalker/device.h"

namespace kr {
namespace {

using nlohmann::json;

TEST(StalkerDeviceJson, WritesAllFourMembersInOrderOrNothing) {
  EXPECT_EQ(device_to_json(Device{}), std::nullopt);
  EXPECT_EQ(device_to_json(Device{"S1", "", "", ""}),
            R"({"serial":"S1","device_id":"","device_id2":"","signature":""})");
  EXPECT_EQ(device_to_json(Device{"", "ABC", "", ""}),
            R"({"serial":"","device_id":"ABC","device_id2":"","signature":""})");
  // Quotes and non-ASCII text survive a round trip.
  const Device odd{"a\"b", "ü", "x\\y", "sig"};
  auto text = device_to_json(odd);
  ASSERT_TRUE(text);
  EXPECT_EQ(read_device_json(*text), odd);
}

TEST(StalkerDeviceJson, ReadsLeniently) {
  EXPECT_EQ(read_device_json(R"({"device_id":"X"})"), (Device{"", "X", "", ""}));
  EXPECT_EQ(read_device_json(R"({"signature":"G","serial":"S","other":5,"device_id2":"D2"})"),
            (Device{"S", "", "D2", "G"}));
  EXPECT_EQ(read_device_json("{}"), Device{});
}

TEST(StalkerDeviceJson, RejectsRepeatsWrongKindsAndNonJson) {
  for (const char* text : {R"({"serial":"A","serial":"B"})", R"({"serial":5})", R"({"device_id":null})",
                           R"(["serial"])", "", "not json", R"({"serial":"A")"}) {
    EXPECT_FALSE(read_device_json(text).has_value()) << text;
  }
}

TEST(StalkerReaders, TextField) {
  struct Case {
    const char* doc;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {R"({"id": 15})", "15"},
      {R"({"id": " 15 "})", "15"},
      {R"({"id": "  "})", std::nullopt},
      {R"({"id": null})", std::nullopt},
      {R"({"id": -7})", "-7"},
      {R"({"id": 1.5})", "1.5"},
      {R"({"id": true})", std::nullopt},
      {R"({"id": [1]})", std::nullopt},
      {R"({"other": 1})", std::nullopt},
      {R"([1, 2])", std::nullopt},
      {R"({"id": 18446744073709551615})", "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_text_field(json::parse(c.doc), "id"), c.want) << c.doc;
}

TEST(StalkerReaders, IntField) {
  struct Case {
    const char* doc;
    std::optional<int64_t> want;
  };
  const Case cases[] = {
      {R"({"n": "007"})", 7},
      {R"({"n": 12.9})", 12},
      {R"({"n": -12.9})", -12},
      {R"({"n": -3})", -3},
      {R"({"n": "+4"})", 4},
      {R"({"n": " -5 "})", -5},
      {R"({"n": 18446744073709551615})", INT64_MAX},
      {R"({"n": 1e300})", INT64_MAX},
      {R"({"n": -1e300})", INT64_MIN},
      {R"({"n": "9223372036854775807"})", INT64_MAX},
      {R"({"n": "-9223372036854775808"})", INT64_MIN},
      {R"({"n": "9223372036854775808"})", std::nullopt},
      {R"({"n": "+"})", std::nullopt},
      {R"({"n": "-"})", std::nullopt},
      {R"({"n": "+-5"})", std::nullopt},
      {R"({"n": ""})", std::nullopt},
      {R"({"n": "12a"})", std::nullopt},
      {R"({"n": "1.0"})", std::nullopt},
      {R"({"n": true})", std::nullopt},
      {R"({"m": 1})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(json_int_field(json::parse(c.doc), "n"), c.want) << c.doc;
}

TEST(StalkerReaders, PortalFlag) {
  for (const char* set : {"true", "1", "\"1\"", "\" true \"", "-2", "9223372036854775807"}) {
    EXPECT_TRUE(is_portal_flag_set(json::parse(set))) << set;
  }
  for (const char* unset :
       {"false", "0", "\"0\"", "\"yes\"", "\"True\"", "\"on\"", "1.0", "null", "[1]", "{}", "18446744073709551615"}) {
    EXPECT_FALSE(is_portal_flag_set(json::parse(unset))) << unset;
  }
  EXPECT_FALSE(is_portal_flag_set(json::parse(R"({"x": 1})"), "blocked"));
  EXPECT_TRUE(is_portal_flag_set(json::parse(R"({"blocked": 1})"), "blocked"));
}

TEST(StalkerReaders, PortalTime) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  };
  const Case cases[] = {
      {"1700000000", 1700000000},
      {" -5 ", -5},
      {"2024-03-05", 1709596800},
      {"2023-05-01 10:00:00", 1682935200},
      {"2025-01-31 23:59:59", 1738367999},
      {"2024-03-05T10:30", 1709634600},
      {"2024-03-05 10:30:15.000", 1709634600},
      {"2024-03-05 10:30:15Z", 1709634600},
      {"2024-03-05 7", 1709622000},
      {"2024-03-05 24:00:00", std::nullopt},
      {"2024-03-05 10:60", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"05.03.2024", std::nullopt},
      {"2024-3-5", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"1970-01-01", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_portal_time(c.text), c.want) << c.text;
}

TEST(StalkerReaders, AbsoluteUrl) {
  struct Case {
    const char* portal;
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"http://host:80/c/", "/logos/a.png", "http://host:80/logos/a.png"},
      {"http://host:8080/stalker_portal/c/", "logo/1.png", "http://host:8080/stalker_portal/c/logo/1.png"},
      {"http://host:8080/stalker_portal/c/", "/stalker_portal/misc/logos/320/1.png",
       "http://host:8080/stalker_portal/misc/logos/320/1.png"},
      {"http://host", "logo/1.png", "http://host/logo/1.png"},
      {"http://host/portal.php", "logo/1.png", "http://host/logo/1.png"},
      {"http://host/c/", "https://cdn/x.png", "https://cdn/x.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(portal_absolute_url(c.portal, c.path), c.want) << c.path;
}

TEST(StalkerReaders, StripCommandPrefix) {
  struct Case {
    const char* cmd;
    const char* want;
  };
  const Case cases[] = {
      {"ffmpeg http://a/b.ts", "http://a/b.ts"}, {"http://a/b c", "http://a/b c"},
      {"auto /media/1.mpg", "/media/1.mpg"},     {"  ffmpeg   http://a/b.ts  ", "http://a/b.ts"},
      {"http://a/b.ts", "http://a/b.ts"},        {"a b c", "b c"},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_command_prefix(c.cmd), c.want) << c.cmd;
}

}  // namespace
}  // namespace kr
