// The Spanish edition's texts, in code page 850.

#include "report/catalog.h"

namespace tickwise {

// Code page 850: \xE9 is U with acute accent, \xA2 o, \xA1 i, \xA3 u and
// \xA0 a with acute accent.
const MessageCatalog CATALOG_ES = {
    "tickwise_es",
    "Uso: tickwise_es [--dry-run] [RITMO]\n"
    "     tickwise_es --help | --version\n"
    "Adelanta un reloj lento los segundos que ha perdido. RITMO es el n\xA3mero\n"
    "de segundos que el reloj atrasa cada d\xA1" "a, con decimales si hace falta\n"
    "(10,4 o 10.4). El estado se guarda en duvavud.dat en el directorio actual;\n"
    "sin RITMO, o sin ese archivo, se registra la hora actual como nueva referencia.\n"
    "  --dry-run  informa como con RITMO, sin cambiar nada\n"
    "  --help     muestra esta ayuda\n"
    "  --version  muestra la versi\xA2n\n",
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
