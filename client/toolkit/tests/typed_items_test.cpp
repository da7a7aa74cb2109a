// Groups and named lists through a running back end: the real service and
// keeper on a fresh database, the test process as their client.
#include "client/toolkit/typed_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/state_services.h"
#include "client/toolkit/tests/back_end_fixture.h"
#include "foundation/value_list.h"
#include "platform/gui/pm.h"

namespace olm {
namespace {

using testing::HasLogEntry;

class TypedItemsTest : public testing::ToolkitBackEndTest {
 protected:
  uint32_t Add(const std::string& name, uint16_t value = 0, int kind = kTypedItemGroup) {
    uint32_t number = 0;
    EXPECT_EQ(AddTypedItem(kind, 3, value, name, &number), 0) << name;
    EXPECT_NE(number, 0u) << name;
    return number;
  }

  // The name and number a lookup gives.
  std::pair<std::string, uint32_t> LookUp(int kind, const std::string& name, uint32_t from, uint16_t* header = nullptr,
                                          uint16_t* value = nullptr) {
    std::string n = name;
    uint32_t number = from;
    EXPECT_EQ(LookUpTypedItem(kind, &n, &number, header, value), 0);
    return {n, number};
  }

  std::string NameOf(int kind, uint32_t number) {
    std::string name = "stale";
    EXPECT_EQ(GetTypedItemName(kind, number, &name), 0);
    return name;
  }
};

TEST_F(TypedItemsTest, LookUpAddRenameAndKillGroups) {
  const uint32_t work = Add("Work");
  const uint32_t home = Add("Home", 7);  // a typed value
  const uint32_t workshop = Add("Workshop");
  EXPECT_LT(work, home);
  EXPECT_LT(home, workshop);

  struct Case {
    const char* name;
    uint32_t from;
    std::string foundName;
    uint32_t found;
  } cases[] = {
      {"wo", 0, "Work", work},             // the first by number, case ignored
      {"WORKS", 0, "Workshop", workshop},
      {"hO", 0, "Home", home},
      {"", 0, "Work", work},               // an empty name matches every name
      {"", work + 1, "Home", home},        // the next at or after a number
      {"", workshop, "Workshop", workshop},
      {"wo", work + 1, "Workshop", workshop},
      {"Office", 0, "Office", 0},          // none: the name stays, the number is 0
      {"", workshop + 1, "", 0},
  };
  for (const Case& c : cases) {
    const auto [name, number] = LookUp(kTypedItemGroup, c.name, c.from);
    EXPECT_EQ(number, c.found) << c.name << " from " << c.from;
    EXPECT_EQ(name, c.foundName) << c.name << " from " << c.from;
  }
  // The typed value's words; a plain text gives 0 for both.
  uint16_t header = 99, value = 99;
  LookUp(kTypedItemGroup, "Home", 0, &header, &value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(header, 0);
  LookUp(kTypedItemGroup, "Work", 0, &header, &value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(header, 0);
  // Groups are not lists.
  EXPECT_EQ(LookUp(kTypedItemNamedList, "", 0).second, 0u);

  // Rename, the typed value and the plain text alike.
  uint32_t number = home;
  EXPECT_EQ(RenameTypedItem(kTypedItemGroup, "House", &number), 0);
  number = work;
  EXPECT_EQ(RenameTypedItem(kTypedItemGroup, "Job", &number), 0);
  EXPECT_EQ(NameOf(kTypedItemGroup, home), "House");
  EXPECT_EQ(NameOf(kTypedItemGroup, work), "Job");
  EXPECT_EQ(LookUp(kTypedItemGroup, "hou", 0).second, home);
  LookUp(kTypedItemGroup, "House", 0, &header, &value);
  EXPECT_EQ(value, 7);  // the rest of the value is kept
  EXPECT_EQ(NameOf(0, home), "House");
  EXPECT_EQ(NameOf(kTypedItemNamedList, home), "");  // another kind
  EXPECT_EQ(NameOf(kTypedItemGroup, workshop + 1000), "");

  // Kill: the group is gone, the others stay.
  EXPECT_EQ(KillTypedItem(kTypedItemGroup, work), 0);
  EXPECT_EQ(LookUp(kTypedItemGroup, "", 0).second, home);
  EXPECT_EQ(NameOf(kTypedItemGroup, work), "");

  // Renaming the killed group logs the failure with 0 and leaves the next
  // group (the first at or above its number) alone.
  number = work;
  EXPECT_EQ(RenameTypedItem(kTypedItemGroup, "Ghost", &number), 0);
  EXPECT_TRUE(HasLogEntry(ClientLog(), "Can't get typed item to rename: %d", 0));
  EXPECT_EQ(NameOf(kTypedItemGroup, home), "House");
  EXPECT_EQ(LookUp(kTypedItemGroup, "Ghost", 0).second, 0u);
}

TEST_F(TypedItemsTest, AddFindsItsOwnItemAndNamesAreCutOnLookUp) {
  // A name that begins another, added later, still gets its own number.
  const uint32_t workshop = Add("Workshop");
  const uint32_t work = Add("Work");
  EXPECT_NE(work, workshop);
  EXPECT_EQ(NameOf(kTypedItemGroup, work), "Work");

  const std::string longName = "A rather long name of forty characters!!";
  ASSERT_EQ(longName.size(), 40u);
  const uint32_t group = Add(longName, 1);
  const uint32_t list = Add(longName, 1, kTypedItemNamedList);
  EXPECT_EQ(LookUp(kTypedItemGroup, "a rather", 0).first, longName.substr(0, 32));
  EXPECT_EQ(LookUp(kTypedItemNamedList, "a rather", 0).first, longName.substr(0, 20));
  EXPECT_EQ(NameOf(kTypedItemGroup, group), longName);
  EXPECT_EQ(NameOf(kTypedItemNamedList, list), longName);
  // A plain text name is given whole.
  const std::string plain(60, 'p');
  Add(plain);
  EXPECT_EQ(LookUp(kTypedItemGroup, "pp", 0).first, plain);
}

TEST_F(TypedItemsTest, TheSavedViewLooksItsGroupUpByItsOwnId) {
  const uint32_t work = Add("Work");
  const uint32_t home = Add("Home");
  RegisterToolkitStateServices();
  const auto lookUp = GetStateServices().lookUpGroup;
  ASSERT_NE(lookUp, nullptr);
  uint32_t found = 99;
  char name[80] = "x";
  EXPECT_EQ(lookUp(home, &found, name, sizeof name), 0);
  EXPECT_EQ(found, home);
  EXPECT_STREQ(name, "Home");
  // A group that is gone is not replaced by the next one.
  KillTypedItem(kTypedItemGroup, work);
  EXPECT_EQ(lookUp(work, &found, name, sizeof name), 0);
  EXPECT_EQ(found, 0u);
  EXPECT_STREQ(name, "");
  SetStateServices(StateServices{});
}

class TypedItemListTest : public TypedItemsTest {
 protected:
  void SetUp() override {
    TypedItemsTest::SetUp();
    list_ = WinCreateWindow(HWND_DESKTOP, WC_LISTBOX, "", 0, 0, 0, 200, 100, 0, HWND_TOP, 77, nullptr, nullptr);
    ASSERT_NE(list_, 0u);
  }
  void TearDown() override {
    if (list_) WinDestroyWindow(list_);
    TypedItemsTest::TearDown();
  }

  std::vector<std::pair<std::string, uint32_t>> Items() {
    std::vector<std::pair<std::string, uint32_t>> items;
    const LONG count = LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < count; ++i) {
      char text[100] = {};
      WinSendMsg(list_, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof text), MPFROMP(text));
      const auto handle = static_cast<uint32_t>(LONGFROMMR(WinSendMsg(list_, LM_QUERYITEMHANDLE, MPFROMLONG(i), nullptr)));
      items.emplace_back(text, handle);
    }
    return items;
  }
  LONG Selection() { return LONGFROMMR(WinSendMsg(list_, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), nullptr)); }
  LONG TopIndex() { return LONGFROMMR(WinSendMsg(list_, LM_QUERYTOPINDEX, nullptr, nullptr)); }

  HWND list_ = 0;
};

TEST_F(TypedItemListTest, FillsEveryGroupInNameOrderWithTheExtraTextFirst) {
  const char* names[] = {"Zoo", "Beta", "Alpha", "Echo", "Delta", "Gamma"};
  std::vector<uint32_t> numbers;
  for (const char* name : names) numbers.push_back(Add(name, name[0] == 'E' ? 5 : 0));
  Add("A list", 0, kTypedItemNamedList);  // another kind: not listed

  // Select "Zoo", the last by name: it is scrolled to the top.
  ASSERT_EQ(FillTypedItemList(list_, kTypedItemGroup, numbers[0], 0, "(None)", 0, nullptr, 0), 0);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"(None)", 0},           {"Alpha", numbers[2]}, {"Beta", numbers[1]}, {"Delta", numbers[4]},
      {"Echo", numbers[3]},    {"Gamma", numbers[5]}, {"Zoo", numbers[0]},
  };
  EXPECT_EQ(Items(), expected);
  EXPECT_EQ(Selection(), 6);
  EXPECT_GT(TopIndex(), 0);  // as far as the list box scrolls
  // The fourth line is shown without scrolling; the fifth is scrolled to.
  FillTypedItemList(list_, kTypedItemGroup, numbers[4], 0, "(None)", 0, nullptr, 0);
  EXPECT_EQ(Selection(), 3);
  EXPECT_EQ(TopIndex(), 0);
  FillTypedItemList(list_, kTypedItemGroup, numbers[3], 0, "(None)", 0, nullptr, 0);
  EXPECT_EQ(Selection(), 4);
  EXPECT_GT(TopIndex(), 0);

  // Selecting one among the first four does not scroll; no extra text.
  ASSERT_EQ(FillTypedItemList(list_, kTypedItemGroup, numbers[1], 0, nullptr, 0, nullptr, 0), 0);
  EXPECT_EQ(Items().size(), 6u);
  EXPECT_EQ(Items().front().first, "Alpha");
  EXPECT_EQ(Selection(), 1);
  EXPECT_EQ(TopIndex(), 0);

  // From a value list of kind 2: its entries, then the extra text.
  std::vector<uint8_t> valueList(ValueListSize(2, kValueListTagged));
  InitValueList(valueList.data(), valueList.size(), kValueListTagged);
  AddValueListEntryTagged(31, "Second", 1, 2, valueList.data(), valueList.size());
  AddValueListEntryTagged(30, "First", 1, 2, valueList.data(), valueList.size());
  ASSERT_EQ(FillTypedItemList(list_, kTypedItemGroup, 30, 9, "Everyone", 0, valueList.data(), valueList.size()), 0);
  const std::vector<std::pair<std::string, uint32_t>> fromList = {{"Everyone", 9}, {"First", 30}, {"Second", 31}};
  EXPECT_EQ(Items(), fromList);
  EXPECT_EQ(Selection(), 1);
  // A value list of another kind is ignored: the groups are listed.
  InitValueList(valueList.data(), valueList.size(), kValueListNames);
  FillTypedItemList(list_, kTypedItemGroup, 0, 0, "", 0, valueList.data(), valueList.size());
  EXPECT_EQ(Items().size(), 6u);
}

}  // namespace
}  // namespace olm
