// OLMBUILD: the database builder.
#include "builder/builder_main.h"

int main(int argc, char** argv) { builder::BuilderMain(argc, argv); }
