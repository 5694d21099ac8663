#include "report/catalog.h"

namespace tickwise {

const MessageCatalog CATALOG_EN = {
    "tickwise_en",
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
