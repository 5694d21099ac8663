// The English edition's texts.

#include "report/catalog.h"

namespace tickwise {

const MessageCatalog CATALOG_EN = {
    "tickwise_en",
    "Usage: tickwise_en [--dry-run] [RATE]\n"
    "       tickwise_en --help | --version\n"
    "Steps a slow clock forward by the seconds it has lost. RATE is the seconds\n"
    "the clock loses a day, with decimals if need be (10.4 or 10,4). The state\n"
    "is kept in duvavud.dat in the current directory; without RATE, or without\n"
    "that file, the present time is recorded as a new baseline.\n"
    "  --dry-run  report as with RATE, but change nothing\n"
    "  --help     show this help\n"
    "  --version  show the version\n",
    {
        "    *--- Tickwise clock drift corrector ---* \n\n\n",
        " Steps a slow clock forward by the seconds it has lost\n",
        "Last Update %s\n",
        "Now ------- %s\n",
        "Difference  %f\n",
        "Delay ----- %f\n\n",
        "Delay %f ",
        "Delayed %f ",
        "Accumulated %f ",
        "\n",
        "Before %d:%d:%d:%d ",
        "Now %d:%d:%d:%d ",
    },
};

}  // namespace tickwise
