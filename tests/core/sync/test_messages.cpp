/*
 * Pins down the JSON text of the sync messages: the exact bytes the writers produce, what the
 * readers accept, and the wording and place of each refusal. Many tests write a message and read
 * it back, while others feed hand-made text to show what a writer would not send. Readers return
 * either the message or an error text, so the tests check the text as well as the failure. The
 * caps on text length, list length, nesting and whole message size each have a test with values at
 * or just past the limit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sync/messages.h"

namespace kr::sync {
namespace {

TEST(SyncMessages, HelloRoundTripsAndDefaultsItsVersion) {
  const Hello h{1, "dev", "Desk", "desktop", {"a", "b"}};
  // Writers keep a fixed field order and add no spaces, so whole texts can be compared.
  EXPECT_EQ(write_hello(h), R"({"v":1,"from":"dev","name":"Desk","kind":"desktop","accounts":["a","b"]})");
  // A missing version reads as 1, and the unknown key `extra` is skipped together with everything
  // nested in it.
  auto read = read_hello(R"({"from":"d","name":"n","kind":"phone","accounts":[],"extra":{"x":[1]}})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->v, 1);
  EXPECT_EQ(read->kind, "phone");
  auto v2 = read_hello(R"({"v":2,"from":"d","name":"n","kind":"tv","accounts":["x"]})");
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->v, 2);
  // A message may also come as an array with its values in field order. Nothing is named there, so
  // the version has to be present as the first element.
  auto array_form = read_hello(R"([1,"d","n","tv",["x"]])");
  ASSERT_TRUE(array_form) << array_form.error();
  EXPECT_EQ(array_form->accounts, std::vector<std::string>{"x"});
}

TEST(SyncMessages, ReadersNameTheFaultAndItsPlace) {
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {R"({"from":"d","name":"n","kind":"k"})", "missing field `accounts` at line 1 column 34"},
      {"{\"from\":\"d\",\n\"from\":\"e\",\"name\":\"n\",\"kind\":\"k\",\"accounts\":[]}",
       "duplicate field `from` at line 2 column 6"},
      {R"([1,"d","n"])", "invalid length 3, expected struct Hello with 5 elements at line 1 column 11"},
      {R"({"from":1,"name":"n","kind":"k","accounts":[]})", "invalid type: integer `1`, expected a string"},
      {R"({"from":"d","name":"n","kind":"k","accounts":[]}x)", "trailing characters at line 1 column 49"},
      {"", "line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto r = read_hello(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << " -> " << r.error();
  }
  // White space after the message is allowed, unlike the stray `x` in the table above.
  EXPECT_TRUE(read_hello("{\"from\":\"d\",\"name\":\"n\",\"kind\":\"k\",\"accounts\":[]}\n"));
}

TEST(SyncMessages, NestingDeeperThan64IsRefused) {
  // The nesting sits under a key the reader does not know, so this also shows that skipped values
  // count towards the depth. A skipper without a limit would recurse as deep as the sender likes.
  std::string deep = R"({"from":"d","name":"n","kind":"k","accounts":[],"x":)";
  for (int i = 0; i < 70; ++i) deep += "[";
  for (int i = 0; i < 70; ++i) deep += "]";
  deep += "}";
  auto r = read_hello(deep);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("recursion limit"), std::string::npos) << r.error();
}

TEST(SyncMessages, ArrayFormLengthTextsNameEachStruct) {
  EXPECT_NE(read_sealed("[\"a\"]").error().find("expected struct Sealed with 3 elements"), std::string::npos);
  // Two elements are expected although the message can also carry a name and kind: the label does
  // not count in the array form.
  EXPECT_NE(read_state_request("[]").error().find("invalid length 0, expected struct StateRequest with 2 elements"),
            std::string::npos);
  EXPECT_NE(read_apply_request("[1]").error().find("struct ApplyRequest with 4 elements"), std::string::npos);
  EXPECT_NE(
      read_state_reply(R"({"profiles":[],"entries":[["k","p"]]})").error().find("struct SyncEntry with 6 elements"),
      std::string::npos);
  // The forms can be mixed: the entry is an object while its favourite is an array, and the error
  // names the inner struct.
  EXPECT_NE(read_state_reply(R"({"profiles":[],"entries":[{"key":"k","p":"p","ts":1,"f":["CHANNEL"]}]})")
                .error()
                .find("struct WFav with 3 elements"),
            std::string::npos);
}

TEST(SyncMessages, EntriesWriteInFieldOrderAndLeaveOutWhatIsAbsent) {
  SyncEntry e;
  e.key = "w|main|A:1|5";
  e.p = "main";
  e.ts = 9;
  // The two empty optionals are the guide id and the description.
  e.w = WLater{"A:1", 5, 6, "News", "One", std::nullopt, std::nullopt, 9};
  StateReply reply{{"main"}, {e}};
  const std::string text = write_state_reply(reply);
  // What is absent is left out altogether: no `f` or `h`, no `epgId` or `description`, and no
  // sender label. The time comes from the entry and `addedAt` from the record, both 9 here.
  EXPECT_EQ(text, R"({"profiles":["main"],"entries":[{"key":"w|main|A:1|5","p":"main","ts":9,"w":{"ref":"A:1",)"
                  R"("startMs":5,"endMs":6,"title":"News","channelName":"One","addedAt":9}}]})");
  auto back = read_state_reply(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->entries, reply.entries);
  // An explicit null reads the same as a missing key for the two optional texts.
  auto nulls = read_state_reply(
      R"({"profiles":[],"entries":[{"key":"k","p":"p","ts":1,"w":{"ref":"r","startMs":1,"endMs":2,"title":"t",)"
      R"("channelName":"c","epgId":null,"description":null,"addedAt":1}}]})");
  ASSERT_TRUE(nulls) << nulls.error();
  EXPECT_EQ(nulls->entries[0].w->epg_id, std::nullopt);
}

// The watched total has no default, so history without it fails the whole reply and not just that
// entry.
TEST(SyncMessages, HistoryWithoutTotalWatchIsRefused) {
  auto r = read_state_reply(R"({"profiles":[],"entries":[{"key":"k","p":"p","ts":1,"h":{"kind":"MOVIE","ref":"r",)"
                            R"("title":"t","lastWatchedAt":1,"positionMs":0,"durationMs":0}}]})");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("missing field `totalWatchMs`"), std::string::npos) << r.error();
}

TEST(SyncMessages, ChangesLeaveOutEmptyListsAndReadMissingOnesAsEmpty) {
  ApplyRequest req;
  req.ts = 5;
  req.nonce = "n";
  // Given out of order to show that the base is written sorted by key, which makes the text
  // predictable.
  req.base = {{"b", 2}, {"a", 1}};
  // `changes` is written as an empty object even when it holds nothing, because the reader insists
  // on the key. Only the lists inside it may be missing.
  EXPECT_EQ(write_apply_request(req), R"({"ts":5,"nonce":"n","changes":{},"base":{"a":1,"b":2}})");
  SyncEntry d;
  d.key = "f|p|CHANNEL|A:1";
  d.p = "p";
  d.ts = 3;
  d.f = WFav{"CHANNEL", "A:1", 3};
  req.changes.deletes.push_back(d);
  EXPECT_EQ(write_apply_request(req).find("upserts"), std::string::npos);
  for (const char* text : {R"({"ts":1,"nonce":"n","changes":{"upserts":[]},"base":{}})",
                           R"({"ts":1,"nonce":"n","changes":{},"base":{}})"}) {
    auto r = read_apply_request(text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->changes.empty());
  }
  EXPECT_NE(read_apply_request(R"({"ts":1,"nonce":"n","base":{}})").error().find("missing field `changes`"),
            std::string::npos);
  EXPECT_NE(read_apply_request(R"({"ts":1,"nonce":"n","changes":{}})").error().find("missing field `base`"),
            std::string::npos);
  // Times must be whole numbers that fit a signed 64-bit integer. The second value is 2 to the
  // power 63, one more than the largest.
  EXPECT_FALSE(read_state_request(R"({"ts":1.5,"nonce":"n"})"));
  EXPECT_FALSE(read_state_request(R"({"ts":9223372036854775808,"nonce":"n"})"));
}

TEST(SyncMessages, TheSealedMessagesCarryTheWritersNameAndKindWhenGiven) {
  const SenderLabel desk{"Desk", "desktop"};
  // The label is written as two plain keys after all the others, and neither appears when there is
  // no label.
  EXPECT_EQ(write_state_request({1, "n", desk}), R"({"ts":1,"nonce":"n","name":"Desk","kind":"desktop"})");
  EXPECT_EQ(write_state_request({1, "n", std::nullopt}), R"({"ts":1,"nonce":"n"})");
  EXPECT_EQ(write_apply_request({1, "n", {}, {}, desk}),
            R"({"ts":1,"nonce":"n","changes":{},"base":{},"name":"Desk","kind":"desktop"})");
  EXPECT_EQ(read_state_reply(write_state_reply({{}, {}, desk}))->sender, desk);
  EXPECT_EQ(read_apply_request(write_apply_request({1, "n", {}, {}, desk}))->sender, desk);
  // Other programs' messages have no label, or keys of that name of another type: read, without a label.
  const struct {
    std::string text;
    std::optional<SenderLabel> sender;
  } cases[] = {
      {R"({"ts":1,"nonce":"n","name":"Tab","kind":"tv"})", SenderLabel{"Tab", "tv"}},
      {R"({"ts":1,"nonce":"n"})", std::nullopt},
      {R"({"ts":1,"nonce":"n","name":"Tab"})", std::nullopt},
      {R"({"ts":1,"nonce":"n","name":7,"kind":"tv"})", std::nullopt},
      {R"({"ts":1,"nonce":"n","name":"Tab","kind":null})", std::nullopt},
      {R"([1,"n","Tab","tv"])", std::nullopt},
  };
  // A label is taken only if both name and kind are there as strings. Anything less costs the
  // label and never the message, so every case must read.
  for (const auto& c : cases) {
    auto r = read_state_request(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(r->sender, c.sender) << c.text;
  }
}

// Within the limit the text is the writer's own; past it there is none, whichever part runs over.
// A peer's entry texts and its label are held to their caps: a state holding a longer text is refused whole,
// with its place, and a label past its cap is no label; texts at their caps are read as sent.
TEST(SyncMessages, EveryEntryTextAndTheLabelKeepToTheirCaps) {
  const std::string at_cap(kMaxEntryTextBytes, 't');
  const std::string past = at_cap + "t";
  // These builders leave the other fields short, so each case below has exactly one text past the
  // cap, or two where none is refused.
  const auto later = [](const std::string& title, const std::string& channel, std::optional<std::string> desc) {
    return SyncEntry{"k", "main", 1, std::nullopt, std::nullopt, WLater{"1:n", 1, 2, title, channel, "e", desc, 3}};
  };
  const auto hist = [](const std::string& ref, const std::string& title) {
    return SyncEntry{"k", "main", 1, std::nullopt, WHist{"MOVIE", ref, title, 1, 2, 3, 4}, std::nullopt};
  };
  const auto fav = [](const std::string& kind, const std::string& ref) {
    return SyncEntry{"k", "main", 1, WFav{kind, ref, 1}, std::nullopt, std::nullopt};
  };
  // The key and the profile name of an entry are capped as well, even when it holds no record.
  const std::vector<SyncEntry> too_long = {
      later(past, "N", std::nullopt),
      later("T", past, std::nullopt),
      later("T", "N", past),
      hist(past, "T"),
      hist("1:f", past),
      fav(past, "1:x"),
      fav("CHANNEL", past),
      SyncEntry{past, "main", 1, {}, {}, {}},
      SyncEntry{"k", past, 1, {}, {}, {}},
  };
  for (const SyncEntry& entry : too_long) {
    auto read = read_state_reply(write_state_reply({{"main"}, {entry}, std::nullopt}));
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("invalid length: a text of 1048577 bytes, expected at most 1048576 at line 1"))
        << read.error().substr(0, 200);
  }
  // Three texts at the cap in one entry are accepted, so the cap applies to each text and not to
  // their sum.
  auto whole = read_state_reply(write_state_reply({{"main"}, {later(at_cap, at_cap, at_cap)}, std::nullopt}));
  ASSERT_TRUE(whole) << whole.error().substr(0, 200);
  EXPECT_EQ(whole->entries[0].w->description, at_cap);

  // One byte too many loses the label, but the reply is still read, in contrast to an entry text.
  const SenderLabel long_name{std::string(kMaxSenderLabelBytes + 1, 'n'), "desktop"};
  EXPECT_EQ(read_state_reply(write_state_reply({{}, {}, long_name}))->sender, std::nullopt);
  const SenderLabel longest{std::string(kMaxSenderLabelBytes, 'n'), "desktop"};
  EXPECT_EQ(read_state_reply(write_state_reply({{}, {}, longest}))->sender, longest);
}

TEST(SyncMessages, LimitedWritersGiveTheTextOrNothing) {
  SyncEntry e{"f|p|CHANNEL|a:1", "p", 5, WFav{"CHANNEL", "a:1", 5}, std::nullopt, std::nullopt};
  const ApplyRequest apply{7, "n", {{e, e}, {e}}, {{"f|p|CHANNEL|a:1", 5}}, SenderLabel{"D", "desktop"}};
  const std::string whole = write_apply_request(apply);
  // The limit is inclusive: a text of exactly that many bytes is returned, and one byte less gives
  // nothing. There is no shortened text.
  EXPECT_EQ(write_apply_request_within(apply, whole.size()), whole);
  EXPECT_EQ(write_apply_request_within(apply, whole.size() - 1), std::nullopt);
  ApplyRequest big_base = apply;
  // The thousand extra members need far more than the 100 spare bytes, so here the base is what
  // runs over and not the entries.
  for (int i = 0; i < 1000; ++i) big_base.base["k" + std::to_string(i)] = i;
  EXPECT_EQ(write_apply_request_within(big_base, whole.size() + 100), std::nullopt);
  // With no effective limit the same request is written whole, which shows that size alone refused
  // it before.
  auto read = read_apply_request(*write_apply_request_within(big_base, SIZE_MAX));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->base, big_base.base);
  const StateReply state{{"p"}, {e, e, e}, std::nullopt};
  const std::string reply = write_state_reply(state);
  EXPECT_EQ(write_state_reply_within(state, reply.size()), reply);
  EXPECT_EQ(write_state_reply_within(state, reply.size() / 2), std::nullopt);
}

// Every list of every message, and the members of a base, keep to one count cap: a list one past it is
// refused whole, whichever message and place it is in; a list of exactly the cap is not refused for its length.
TEST(SyncMessages, EveryListOfEveryMessageIsRefusedWholePastTheCountCap) {
  using Reader = std::function<std::optional<std::string>(std::string_view)>;
  // Brings readers with different result types to one signature: the error text, or nothing when
  // the message was read.
  const auto error_of = [](auto read) -> Reader {
    return [read](std::string_view text) -> std::optional<std::string> {
      auto r = read(text);
      if (r) return std::nullopt;
      return r.error();
    };
  };
  const struct {
    const char* list;
    Reader read;
    // The message is `head`, then a number of `item` separated by commas, then `tail`.
    std::string head, item, tail;
    // The array-form entry starts with three values in its head, so it needs three fewer items to
    // reach the same length.
    size_t already = 0;  // items the head holds
  } cases[] = {
      {"greeting accounts", error_of(read_hello), R"({"from":"d","name":"n","kind":"k","accounts":[)", R"("a")", "]}"},
      {"greeting reply accounts", error_of(read_hello_reply), R"({"id":"d","name":"n","kind":"k","accounts":[)",
       R"("a")", "]}"},
      {"sealed accounts", error_of(read_sealed), R"({"from":"d","data":"x","accounts":[)", R"("a")", "]}"},
      {"state profiles", error_of(read_state_reply), R"({"entries":[],"profiles":[)", R"("p")", "]}"},
      {"state entries", error_of(read_state_reply), R"({"profiles":[],"entries":[)", "0", "]}"},
      {"upserts", error_of(read_apply_request), R"({"ts":1,"nonce":"n","base":{},"changes":{"upserts":[)", "0", "]}}"},
      {"deletes", error_of(read_apply_request), R"({"ts":1,"nonce":"n","base":{},"changes":{"deletes":[)", "0", "]}}"},
      {"a list no reader names", error_of(read_state_request), R"({"ts":1,"nonce":"n","x":[)", "0", "]}"},
      {"an entry in array form", error_of(read_state_reply), R"({"profiles":[],"entries":[["k","p",0,)", "null", "]]}",
       3},
  };
  const auto list_of = [](const std::string& item, size_t n) {
    std::string out;
    out.reserve(n * (item.size() + 1));
    for (size_t i = 0; i < n; ++i) out.append(i ? "," : "").append(item);
    return out;
  };
  const std::string past = "more than " + std::to_string(kMaxSyncListItems);
  for (const auto& c : cases) {
    // A list at the cap may still fail for another reason, since `0` is not an entry and a long
    // row of nulls is not a record. All that is asked is that the error does not speak of the
    // count.
    const auto at_cap = c.read(c.head + list_of(c.item, kMaxSyncListItems - c.already) + c.tail);
    EXPECT_TRUE(!at_cap || at_cap->find(past) == std::string::npos) << c.list << ": " << *at_cap;
    const auto over = c.read(c.head + list_of(c.item, kMaxSyncListItems + 1 - c.already) + c.tail);
    ASSERT_TRUE(over) << c.list << " was taken";
    // The same unusable items are sent here, yet the count is what gets reported, so it is checked
    // before the items are turned into entries.
    EXPECT_NE(over->find(past), std::string::npos) << c.list << ": " << *over;
  }
  // A base of one member past the cap, as a message's part and as a base file.
  std::string base = "{";
  // Runs from 0 up to and including the cap, which makes one member too many. The keys are all
  // different, so the duplicate check cannot be what refuses it.
  for (size_t i = 0; i <= kMaxSyncListItems; ++i)
    base.append(i ? ",\"" : "\"").append(std::to_string(i)).append("\":1");
  base += "}";
  const auto file = read_base(base);
  ASSERT_FALSE(file);
  EXPECT_NE(file.error().find(past), std::string::npos) << file.error();
  const auto request = read_apply_request(R"({"ts":1,"nonce":"n","changes":{},"base":)" + base + "}");
  ASSERT_FALSE(request);
  EXPECT_NE(request.error().find(past), std::string::npos) << request.error();
}

TEST(SyncMessages, BaseMapRefusesDuplicatesAndNonIntegers) {
  // White space after the object is fine, as it is for messages.
  EXPECT_TRUE(read_base("{\"a\":1} \n"));
  EXPECT_FALSE(read_base(R"({"a":1,"a":2})"));
  EXPECT_FALSE(read_base(R"({"a":"1"})"));
  // A base is a map and not a struct, so it has no array form, not even an empty one.
  EXPECT_FALSE(read_base(R"([])"));
}

}  // namespace
}  // namespace kr::sync

namespace kr::sync {
namespace {

TEST(SyncMessages, TextsAreEscapedAndRepairedOnTheWay) {
  // `from` holds what JSON must escape: a quote, a backslash, a newline and a control byte. `name`
  // holds 0xFF, which cannot occur in UTF-8.
  const Hello h{1, "a\"b\\c\n\x01", "bad \xff name", "desktop", {}};
  const std::string text = write_hello(h);
  EXPECT_NE(text.find(R"("from":"a\"b\\c\n\u0001")"), std::string::npos) << text;
  auto back = read_hello(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->from, h.from);
  // The bad byte was replaced by U+FFFD, three bytes in UTF-8, so this name does not come back as
  // it went in, while `from` does.
  EXPECT_EQ(back->name, "bad \xEF\xBF\xBD name");
}

}  // namespace
}  // namespace kr::sync
