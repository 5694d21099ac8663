#include "report/catalog.h"

namespace tickwise {

// Code page 850: \xE9 is U with acute accent, \xA2 is o with acute accent.
const MessageCatalog CATALOG_ES = {
    "tickwise_es",
    {
        "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n",
        " Adelanta el reloj los segundos que ha perdido\n\n",
        "\xE9ltima Actualizaci\xA2n %s\n",
        "Ahora -------------- %s\n",
        "Diferencia --------- %f\n",
        "Retraso ------------ %f\n\n",
        "Retraso %f ",
        "Retrasado %f ",
        "Acumulado %f ",
        "\n",
        "Antes %d:%d:%d:%d ",
        "Ahora %d:%d:%d:%d ",
    },
};

}  // namespace tickwise
