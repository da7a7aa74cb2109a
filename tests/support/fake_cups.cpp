// A stand-in for the CUPS library in tests: the two entry points the print
// queue module loads, answering with two queues: "Office", whose
// description runs over lines and tabs, and "Plain", which has none.
#include <cstdlib>
#include <cstring>

namespace {

struct Option {
  char* name;
  char* value;
};
struct Dest {
  char* name;
  char* instance;
  int isDefault;
  int numOptions;
  Option* options;
};

}  // namespace

extern "C" {

int cupsGetDests(Dest** dests) {
  Dest* d = static_cast<Dest*>(std::calloc(2, sizeof(Dest)));
  d[0].name = strdup("Office");
  d[0].isDefault = 1;
  d[0].numOptions = 2;
  d[0].options = static_cast<Option*>(std::calloc(2, sizeof(Option)));
  d[0].options[0] = Option{strdup("printer-location"), strdup("Room 12")};
  d[0].options[1] = Option{strdup("printer-info"), strdup("Laser\tsecond floor\r\nby the stairs")};
  d[1].name = strdup("Plain");
  *dests = d;
  return 2;
}

void cupsFreeDests(int count, Dest* dests) {
  for (int i = 0; i < count; ++i) {
    std::free(dests[i].name);
    for (int j = 0; j < dests[i].numOptions; ++j) {
      std::free(dests[i].options[j].name);
      std::free(dests[i].options[j].value);
    }
    std::free(dests[i].options);
  }
  std::free(dests);
}

}  // extern "C"
