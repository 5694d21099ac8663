// The Spanish edition's texts and errno texts, in code page 850.

#include "report/catalog.h"

#include <cerrno>

namespace tickwise {

namespace {

// Code page 850, as the catalogue's texts; EAGAIN is EWOULDBLOCK on Linux.
constexpr ErrorText ERRORS_ES[] = {
    {EPERM, "Operaci\xA2n no permitida"},
    {ENOENT, "No existe el archivo o el directorio"},
    {EINTR, "Llamada al sistema interrumpida"},
    {EIO, "Error de entrada/salida"},
    {ENXIO, "No existe el dispositivo o la direcci\xA2n"},
    {EBADF, "Descriptor de archivo no v\xA0lido"},
    {EAGAIN, "Recurso no disponible temporalmente"},
    {ENOMEM, "No queda memoria"},
    {EACCES, "Permiso denegado"},
    {EBUSY, "Dispositivo o recurso ocupado"},
    {EEXIST, "El archivo ya existe"},
    {EXDEV, "Enlace entre dispositivos no v\xA0lido"},
    {ENODEV, "No existe el dispositivo"},
    {ENOTDIR, "No es un directorio"},
    {EISDIR, "Es un directorio"},
    {EINVAL, "Argumento no v\xA0lido"},
    {ENFILE, "Demasiados archivos abiertos en el sistema"},
    {EMFILE, "Demasiados archivos abiertos"},
    {ENOTTY, "Operaci\xA2n no apropiada para el dispositivo"},
    {ETXTBSY, "Archivo ejecutable en uso"},
    {EFBIG, "Archivo demasiado grande"},
    {ENOSPC, "No queda espacio en el dispositivo"},
    {EROFS, "Sistema de archivos de solo lectura"},
    {EMLINK, "Demasiados enlaces"},
    {EPIPE, "Tuber\xA1" "a rota"},
    {ERANGE, "Resultado num\x82rico fuera de rango"},
    {ENAMETOOLONG, "Nombre de archivo demasiado largo"},
    {ENOLCK, "No quedan bloqueos disponibles"},
    {ENOSYS, "Funci\xA2n no implementada"},
    {ENOTEMPTY, "El directorio no est\xA0 vac\xA1o"},
    {ELOOP, "Demasiados niveles de enlaces simb\xA2licos"},
    {EOVERFLOW, "Valor demasiado grande para el tipo de datos"},
    {EOPNOTSUPP, "Operaci\xA2n no admitida"},
    {ETIMEDOUT, "Se agot\xA2 el tiempo de espera"},
    {EDQUOT, "Cuota de disco superada"},
};

}  // namespace

// Code page 850: \xE9 is U with acute accent, \xA2 o, \xA1 i, \xA3 u,
// \xA0 a, \x82 e, and \xA4 n with tilde.
extern constexpr MessageCatalog CATALOG_ES = {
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
    {
        "no se puede usar el directorio actual, que ha sido borrado",
        "no se puede borrar duvavud.dat.new, que dej\xA2 una ejecuci\xA2n anterior",
        "no se puede leer el reloj",
        "no se puede leer duvavud.dat",
        "no se lee duvavud.dat: es un enlace simb\xA2lico, y nunca se sigue",
        "no se lee duvavud.dat: no es un archivo normal",
        "no se lee duvavud.dat: tiene otros enlaces duros, que al guardarlo quedar\xA1" "an separados",
        "se registra una nueva referencia sobre un duvavud.dat da\xA4" "ado: tiene menos de 8 bytes",
        "se registra una nueva referencia sobre un duvavud.dat da\xA4" "ado: el retraso pendiente no es un n\xA3mero",
        "se registra una nueva referencia sobre un duvavud.dat da\xA4" "ado: el retraso pendiente es negativo",
        "se registra una nueva referencia sobre un duvavud.dat da\xA4" "ado: el retraso pendiente es infinito",
        "se registra una nueva referencia sobre un duvavud.dat da\xA4" "ado: el retraso pendiente es demasiado grande para aplicarse nunca",
        "no se puede grabar duvavud.dat",
        "opci\xA2n desconocida '%s'",
        "ritmo fuera de rango: %s (un reloj no puede atrasar ni adelantar un d\xA1" "a cada d\xA1" "a, ni m\xA0s)",
        "no se corrige desde el duvavud.dat del %s, m\xA0s de un d\xA1" "a por delante del reloj, que marca %s: "
        "compruebe el reloj; una ejecuci\xA2n sin ritmo registra una nueva referencia",
        "no se corrige desde el duvavud.dat del %s, m\xA0s de diez a\xA4os antes del reloj, que marca %s: "
        "compruebe el reloj; una ejecuci\xA2n sin ritmo registra una nueva referencia",
        "no se adelanta el reloj %s s, m\xA0s de un d\xA1" "a, debidos en %s s a %s s por d\xA1" "a: "
        "compruebe el reloj y el ritmo; una ejecuci\xA2n sin ritmo registra una nueva referencia",
        "aviso: un servicio NTP tambi\x82n mantiene este reloj: dos correctores se estorbar\xA0n",
        "no se puede guardar duvavud.dat",
        "no se puede poner en hora el reloj",
        "%s: %s (y no se puede restaurar el registro anterior: %s; duvavud.dat guarda el nuevo, as\xA1 que esta correcci\xA2n se pierde)",
        "no se puede abrir el reloj de tiempo real %s: %s (la correcci\xA2n se perder\xA0 al apagar el equipo)",
        "no se puede leer /etc/adjtime: %s (la correcci\xA2n se perder\xA0 al apagar el equipo)",
        "no se puede leer el reloj para poner en hora el reloj de tiempo real: %s (la correcci\xA2n se perder\xA0 al apagar el equipo)",
        "no se puede poner en hora el reloj de tiempo real %s: %s (la correcci\xA2n se perder\xA0 al apagar el equipo)",
        "no se puede abrir el directorio actual",
        "no se puede bloquear el directorio actual: otro proceso lo tiene bloqueado desde hace 10 s",
        "no se puede bloquear el directorio actual",
        "no se puede escribir el informe",
        "simulaci\xA2n: una ejecuci\xA2n real se detendr\xA1" "a aqu\xA1; no se ha cambiado nada",
        "simulaci\xA2n: se guardar\xA1" "a duvavud.dat y se adelantar\xA1" "a el reloj %s s",
        "simulaci\xA2n: se registrar\xA1" "a una nueva referencia en duvavud.dat",
        "simulaci\xA2n: no hay nada pendiente: no se cambiar\xA1" "a nada",
        "simulaci\xA2n: se pondr\xA1" "a el reloj de tiempo real %s en %s, hora local",
        "simulaci\xA2n: se pondr\xA1" "a el reloj de tiempo real %s en %s UTC",
        "aviso: ritmo %s",
        "nueva referencia en %s",
        "%s: %s (%s)",
        "simulaci\xA2n: %s s",
        "no se usa duvavud.clocks: es un enlace o no es un archivo normal propio",
        "no se puede leer duvavud.clocks",
        "no se puede guardar duvavud.clocks",
        "aviso: %s: esta ejecuci\xA2n cuenta todo el tiempo desde la \xA3ltima correcci\xA2n al primer ritmo y vuelve a escribir el archivo",
        "falta duvavud.clocks",
        "duvavud.clocks est\xA0 da\xA4" "ado",
        "duvavud.clocks corresponde a otro duvavud.dat",
        "aviso: no se puede leer el identificador de este arranque: %s: esta ejecuci\xA2n cuenta todo el tiempo al primer ritmo",
        "Error desconocido %s",
    },
    ERRORS_ES,
};

static_assert(converts_to_utf8(CATALOG_ES));

}  // namespace tickwise
