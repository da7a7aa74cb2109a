// The memo editor program scriban (see editor/editor_main.h).
#include "editor/editor_main.h"

int main(int argc, char** argv) { return olm::EditorMain(argc, argv); }
