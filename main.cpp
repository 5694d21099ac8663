// The entry of both editions; the build picks the catalogue.

#include "core/run.h"

int main(int argc, char** argv) { return tickwise::run(argc, argv, tickwise::TICKWISE_CATALOG); }
