// The Spanish edition's texts and errno texts, written in UTF-8 and stored in
// code page 850 (_cp850).

#include "report/catalog.h"

#include <cerrno>

namespace tickwise {

namespace {

// EAGAIN is EWOULDBLOCK on Linux.
constexpr ErrorText ERRORS_ES[] = {
    {EPERM, "Operación no permitida"_cp850},
    {ENOENT, "No existe el archivo o el directorio"_cp850},
    {EINTR, "Llamada al sistema interrumpida"_cp850},
    {EIO, "Error de entrada/salida"_cp850},
    {ENXIO, "No existe el dispositivo o la dirección"_cp850},
    {EBADF, "Descriptor de archivo no válido"_cp850},
    {EAGAIN, "Recurso no disponible temporalmente"_cp850},
    {ENOMEM, "No hay memoria suficiente"_cp850},
    {EACCES, "Permiso denegado"_cp850},
    {EBUSY, "Dispositivo o recurso ocupado"_cp850},
    {EEXIST, "El archivo ya existe"_cp850},
    {EXDEV, "Enlace entre dispositivos no válido"_cp850},
    {ENODEV, "No existe el dispositivo"_cp850},
    {ENOTDIR, "No es un directorio"_cp850},
    {EISDIR, "Es un directorio"_cp850},
    {EINVAL, "Argumento no válido"_cp850},
    {ENFILE, "Demasiados archivos abiertos en el sistema"_cp850},
    {EMFILE, "Demasiados archivos abiertos"_cp850},
    {ENOTTY, "Operación no apropiada para el dispositivo"_cp850},
    {ETXTBSY, "Archivo ejecutable en uso"_cp850},
    {EFBIG, "Archivo demasiado grande"_cp850},
    {ENOSPC, "No queda espacio en el dispositivo"_cp850},
    {EROFS, "Sistema de archivos de solo lectura"_cp850},
    {EMLINK, "Demasiados enlaces"_cp850},
    {EPIPE, "Tubería rota"_cp850},
    {ERANGE, "Resultado numérico fuera de rango"_cp850},
    {ENAMETOOLONG, "Nombre de archivo demasiado largo"_cp850},
    {ENOLCK, "No quedan bloqueos disponibles"_cp850},
    {ENOSYS, "Función no implementada"_cp850},
    {ENOTEMPTY, "El directorio no está vacío"_cp850},
    {ELOOP, "Demasiados niveles de enlaces simbólicos"_cp850},
    {EOVERFLOW, "Valor demasiado grande para el tipo de datos"_cp850},
    {EOPNOTSUPP, "Operación no admitida"_cp850},
    {ETIMEDOUT, "Se agotó el tiempo de espera"_cp850},
    {EDQUOT, "Cuota de disco superada"_cp850},
};

}  // namespace

// The terms: the carry is the "fracción pendiente", the delay the "retraso",
// the hardware clock the "reloj de tiempo real (RTC)", setting a clock
// "poner en hora", removing a file "eliminar", taking a reading "tomar una
// lectura", forgetting the readings "descartar"; the user is "usted". The
// uncertainty is "±" and a decimal has a comma, but in the report, whose
// labels and points are the old console's.
extern constexpr MessageCatalog CATALOG_ES = {
    .program = "tickwise_es",
    .usage =
        "Uso: tickwise_es [--dry-run] [--quiet] [RITMO[:RITMO_RTC]]\n"
        "     tickwise_es [--dry-run] [--set] --reading HORA | --behind SEGUNDOS\n"
        "     tickwise_es --readings | --forget-reading N | --forget-readings\n"
        "     tickwise_es --status [RITMO[:RITMO_RTC]]\n"
        "     tickwise_es --help | --version\n"
        "Adelanta los segundos que ha perdido un reloj que atrasa. RITMO es el número\n"
        "de segundos que el reloj atrasa al día, con decimales si hace falta (10,4 o\n"
        "10.4); RITMO_RTC, tras los dos puntos, es lo que atrasa al día el reloj de\n"
        "tiempo real (RTC) mientras el equipo está apagado o suspendido. El estado se\n"
        "guarda en duvavud.dat, en el directorio actual (o en DIR); sin RITMO, o si no\n"
        "existe ese archivo, se registra la hora actual como nueva referencia. Con RITMO\n"
        "auto se corrige, en cada ejecución, al ritmo que dan las lecturas.\n"
        "  --dry-run          hace una simulación: muestra el informe sin cambiar nada\n"
        "  -q, --quiet        no avisa cuando se registra una nueva referencia\n"
        "  --reading HORA     la hora exacta en este momento, según un reloj de\n"
        "                     confianza: 'AAAA-MM-DD HH:MM:SS' o HH:MM:SS, en hora\n"
        "                     local; con las lecturas se calcula el ritmo (±S detrás:\n"
        "                     su incertidumbre)\n"
        "  --behind SEGUNDOS  el reloj va SEGUNDOS atrasado (negativo: adelantado)\n"
        "  --set              con una lectura: pone el reloj en hora según ella,\n"
        "                     adelantándolo o atrasándolo\n"
        "  --readings         muestra las lecturas y el ritmo que dan\n"
        "  --forget-reading N descarta la lectura N, tal como la numera --readings\n"
        "  --forget-readings  descarta las lecturas y empieza de cero\n"
        "  --status           muestra lo guardado, el retraso acumulado según los\n"
        "                     temporizadores activados (o RITMO) y el reloj según las\n"
        "                     lecturas; no cambia nada\n"
        "  --directory DIR    guarda los archivos en DIR en lugar del directorio actual\n"
        "  -h, --help         muestra esta ayuda\n"
        "  -V, --version      muestra la versión\n"_cp850,
    .try_help = "Pruebe 'tickwise_es --help' para más información."_cp850,
    .timer = "tickwise-es@",
    .decimal_point = ',',
    .texts = {
        "    *--- Tickwise, corrector del reloj que atrasa ---* \n\n"_cp850,
        " Adelanta el reloj los segundos que ha perdido\n\n"_cp850,
        "Última Actualización %s\n"_cp850,
        "Ahora -------------- %s\n"_cp850,
        "Diferencia --------- %f\n"_cp850,
        "Retraso ------------ %f\n\n"_cp850,
        "Retraso %f "_cp850,
        "Retrasado %f "_cp850,
        "Acumulado %f "_cp850,
        "\n"_cp850,
        "Antes %d:%d:%d:%d "_cp850,
        "Ahora %d:%d:%d:%d "_cp850,
    },
    .diagnostics = by_key({
        {DIAG_DIRECTORY_REMOVED, "no se puede usar el directorio actual, que se ha eliminado"_cp850},
        {DIAG_CANNOT_REMOVE_LEFTOVER, "no se puede eliminar %s, que dejó una ejecución anterior: %s"_cp850},
        {DIAG_CANNOT_READ_CLOCK, "no se puede leer el reloj"_cp850},
        {DIAG_CANNOT_READ_STATE, "no se puede leer duvavud.dat"_cp850},
        {DIAG_REFUSED_SYMLINK, "no se usa %s: es un enlace simbólico, y los enlaces simbólicos nunca se siguen"_cp850},
        {DIAG_REFUSED_NOT_REGULAR, "no se usa %s: no es un archivo regular"_cp850},
        {DIAG_REFUSED_HARD_LINKS,
         "no se usa %s: tiene otros enlaces duros, que al guardarlo dejarían de apuntar al mismo archivo"_cp850},
        {DIAG_DAMAGED_SHORT, "duvavud.dat está dañado y se sustituye por una nueva referencia: tiene menos de 8 bytes"_cp850},
        {DIAG_DAMAGED_NAN_CARRY,
         "duvavud.dat está dañado y se sustituye por una nueva referencia: la fracción pendiente no es un número"_cp850},
        {DIAG_DAMAGED_NEGATIVE_CARRY,
         "duvavud.dat está dañado y se sustituye por una nueva referencia: la fracción pendiente es negativa"_cp850},
        {DIAG_DAMAGED_INFINITE_CARRY,
         "duvavud.dat está dañado y se sustituye por una nueva referencia: la fracción pendiente es infinita"_cp850},
        {DIAG_DAMAGED_CARRY_OVER_A_SECOND,
         "duvavud.dat está dañado y se sustituye por una nueva referencia: "
         "la fracción pendiente es de un segundo o más"_cp850},
        {DIAG_CANNOT_RECORD_STATE, "no se puede registrar la nueva referencia en %s"_cp850},
        {DIAG_BASELINE_RECORDED, "se ha registrado una nueva referencia en %s"_cp850},
        {DIAG_UNKNOWN_OPTION, "opción no reconocida '%s'"_cp850},
        {DIAG_RATE_OUT_OF_RANGE,
         "ritmo fuera de rango: %s (un reloj no puede atrasar ni adelantar un día o más al día)"_cp850},
        {DIAG_RATE_NO_DIGITS,
         "aviso: el ritmo '%s' no tiene ninguna cifra y se toma como 0: no se corregirá nada"_cp850},
        {DIAG_RECORD_AHEAD,
         "no se corrige: la referencia de duvavud.dat (%s) va más de un día por delante del reloj, que marca %s. "
         "Compruebe el reloj; una ejecución sin ritmo registrará una nueva referencia"_cp850},
        {DIAG_RECORD_TOO_OLD,
         "no se corrige: la referencia de duvavud.dat (%s) va más de diez años (3652,425 días) por detrás del "
         "reloj, que marca %s. Compruebe el reloj; una ejecución sin ritmo registrará una nueva referencia"_cp850},
        {DIAG_STEP_OVER_A_DAY,
         "no se adelanta el reloj %s s (más de un día): es el retraso acumulado en %s s a %s s al día. "
         "Compruebe el reloj y el ritmo; una ejecución sin ritmo registrará una nueva referencia"_cp850},
        {DIAG_NTP_WARNING,
         "aviso: un servicio NTP también mantiene en hora este reloj: los dos correctores entrarán en conflicto"_cp850},
        {DIAG_CANNOT_SAVE_STATE, "no se puede guardar %s"_cp850},
        {DIAG_CANNOT_SET_CLOCK, "no se puede poner en hora el reloj"_cp850},
        {DIAG_CANNOT_RESTORE,
         "%s: %s (y tampoco se puede restaurar el registro anterior: %s; duvavud.dat conserva el nuevo, "
         "así que esta corrección se pierde)"_cp850},
        {DIAG_RESTORED_NOT_FLUSHED,
         "%s: %s (el registro anterior vuelve a estar en duvavud.dat, pero puede que aún no esté en el disco: %s)"_cp850},
        {DIAG_CANNOT_OPEN_RTC,
         "no se puede abrir el reloj de tiempo real (RTC) %s: %s (la corrección se perderá al apagar el equipo)"_cp850},
        {DIAG_CANNOT_READ_ADJTIME, "no se puede leer /etc/adjtime: %s (la corrección se perderá al apagar el equipo)"_cp850},
        {DIAG_CANNOT_READ_CLOCK_FOR_RTC,
         "no se puede leer el reloj para poner en hora el reloj de tiempo real (RTC): %s "
         "(la corrección se perderá al apagar el equipo)"_cp850},
        {DIAG_CANNOT_SET_RTC,
         "no se puede poner en hora el reloj de tiempo real (RTC) %s: %s "
         "(la corrección se perderá al apagar el equipo)"_cp850},
        {DIAG_CANNOT_OPEN_DIRECTORY, "no se puede abrir el directorio %s"_cp850},
        {DIAG_LOCK_HELD, "no se puede bloquear %s: otro proceso lo tiene bloqueado desde hace 10 s"_cp850},
        {DIAG_CANNOT_LOCK, "no se puede bloquear %s"_cp850},
        {DIAG_CANNOT_WRITE_REPORT, "no se puede escribir el informe"_cp850},
        {DIAG_DRY_RUN_STOPPED, "simulación: una ejecución real se detendría aquí; no se ha cambiado nada"_cp850},
        {DIAG_DRY_RUN_STEP, "simulación: se guardaría duvavud.dat y se adelantaría el reloj %s s"_cp850},
        {DIAG_DRY_RUN_BASELINE, "simulación: se registraría una nueva referencia en duvavud.dat"_cp850},
        {DIAG_DRY_RUN_NOTHING, "simulación: aún no hay nada que corregir; no se cambiaría nada"_cp850},
        {DIAG_DRY_RUN_RTC_LOCAL, "simulación: se pondría el reloj de tiempo real (RTC) %s a %s, hora local"_cp850},
        {DIAG_DRY_RUN_RTC_UTC, "simulación: se pondría el reloj de tiempo real (RTC) %s a %s UTC"_cp850},
        {DIAG_DRY_RUN_STEP_THEN_STOPPED,
         "simulación: una ejecución real guardaría duvavud.dat, adelantaría el reloj %s s y se detendría ahí; "
         "no se ha cambiado nada"_cp850},
        {DIAG_CANNOT_READ_CLOCKS, "no se puede leer duvavud.clocks"_cp850},
        {DIAG_CANNOT_SAVE_CLOCKS, "no se puede guardar %s"_cp850},
        {DIAG_CLOCKS_ONE_RATE,
         "aviso: %s: esta ejecución aplica el primer ritmo a todo el tiempo transcurrido desde la última "
         "corrección y vuelve a crear el archivo"_cp850},
        {DIAG_CLOCKS_BOOTS_UNCOUNTED,
         "aviso: duvavud.clocks está dañado: esta ejecución no cuenta lo que el reloj perdió en los arranques "
         "desde la última corrección y vuelve a crear el archivo"_cp850},
        {DIAG_CLOCKS_MISSING, "falta duvavud.clocks"_cp850},
        {DIAG_CLOCKS_DAMAGED, "duvavud.clocks está dañado"_cp850},
        {DIAG_CLOCKS_MISMATCHED, "duvavud.clocks corresponde a otro duvavud.dat"_cp850},
        {DIAG_NO_BOOT_ID,
         "aviso: no se puede leer el identificador de este arranque (%s): esta ejecución aplica el primer ritmo "
         "a todo el tiempo"_cp850},
        {DIAG_NOT_A_TIME, "no es una hora: '%s' (escriba AAAA-MM-DD HH:MM:SS o HH:MM:SS, en hora local)"_cp850},
        {DIAG_NO_SUCH_TIME,
         "la fecha u hora '%s' no existe en la zona horaria local (compruebe la fecha y, si coincide con un "
         "cambio de horario, TZ)"_cp850},
        {DIAG_NOT_SECONDS, "no es un número de segundos: '%s'"_cp850},
        {DIAG_OPTION_NEEDS_VALUE, "la opción '%s' requiere un argumento"_cp850},
        {DIAG_OFFSET_OVER_A_DAY,
         "no se guarda la lectura: el reloj estaría desviado %s s, más de un día; compruebe la fecha y la hora "
         "de la lectura"_cp850},
        {DIAG_READING_MISSES,
         "no se guarda la lectura: se aparta %s s de lo que predicen las lecturas anteriores, más de lo admitido "
         "(media hora y, mientras las lecturas abarquen menos de un día, 1000 s más por cada día desde la "
         "última); compruebe la hora escrita, TZ y el horario de verano, o descarte las lecturas con "
         "--forget-readings"_cp850},
        {DIAG_DAMAGED_READINGS, "duvavud.readings está dañado: use --forget-readings para empezar de cero"_cp850},
        {DIAG_CANNOT_READ_READINGS, "no se puede leer duvavud.readings"_cp850},
        {DIAG_CANNOT_SAVE_READINGS, "no se puede guardar %s"_cp850},
        {DIAG_CANNOT_REMOVE_READINGS, "no se puede eliminar %s"_cp850},
        {DIAG_READINGS_FORGOTTEN, "lecturas descartadas: %s; se ha eliminado %s"_cp850},
        {DIAG_NO_READINGS_TO_FORGET, "no hay lecturas que descartar"_cp850},
        {DIAG_DRY_RUN_FORGET, "simulación: se eliminaría duvavud.readings"_cp850},
        {DIAG_DRY_RUN_KEEP_CLOCKS, "simulación: aún no hay nada que corregir; se guardaría duvavud.clocks y se pondría en hora el reloj de tiempo real (RTC)"_cp850},
        {DIAG_DRY_RUN_KEEP_READINGS, "simulación: aún no hay nada que corregir; se guardaría duvavud.readings con esta ejecución anotada"_cp850},
        {DIAG_READINGS_NOT_COUNTED, "aviso: no se puede usar duvavud.readings, así que esta ejecución no queda anotada en él; para empezar de cero, use --forget-readings"_cp850},
        {DIAG_OFF_RATE_NO_DIGITS, "no hay un segundo ritmo tras los dos puntos: '%s'"_cp850},
        {DIAG_DRY_RUN_READING, "simulación: se guardaría la lectura en duvavud.readings"_cp850},
        {DIAG_TWO_ACTIONS, "'%s' y '%s' no pueden ir juntas: indique solo una de las dos"_cp850},
        {DIAG_OPTION_TWICE, "'%s' aparece dos veces: indíquela una sola vez"_cp850},
        {DIAG_EXTRA_RATE,
         "argumento de más: '%s' (escriba un solo RITMO, o RITMO:RITMO_RTC en una sola palabra)"_cp850},
        {DIAG_RATE_WITH_OPTION, "argumento de más: '%s' (%s no lleva ritmo)"_cp850},
        {DIAG_QUOTE_READING,
         "no es una hora: '%s' (escriba la fecha y la hora juntas, entre comillas: --reading '%s %s')"_cp850},
        {DIAG_RATE_MALFORMED,
         "no es un ritmo: '%s' (escriba RITMO o RITMO:RITMO_RTC, números decimales como 10,4 o 10,4:-2,1)"_cp850},
        {DIAG_SET_WITHOUT_READING,
         "'--set' pone el reloj en hora según una lectura: indíquelo con --reading HORA o --behind SEGUNDOS"_cp850},
        {DIAG_NOT_A_READING_NUMBER,
         "no es un número de lectura: '%s' (indique un número desde 1, tal como las numera --readings)"_cp850},
        {DIAG_NO_SUCH_READING,
         "no hay ninguna lectura '%s' que descartar: hay %s guardadas, numeradas desde 1 como en --readings"_cp850},
        {DIAG_READING_FORGOTTEN,
         "se ha descartado la lectura %s: las posteriores se numeran ahora con uno menos (quedan %s)"_cp850},
        {DIAG_LATEST_READING_FORGOTTEN,
         "se ha descartado la lectura %s, la más reciente: las demás conservan su número (quedan %s)"_cp850},
        {DIAG_ONLY_READING_FORGOTTEN, "se ha descartado la lectura 1, la única: no queda ninguna lectura"_cp850},
        {DIAG_DRY_RUN_FORGET_READING, "simulación: se descartaría la lectura %s de duvavud.readings"_cp850},
        {DIAG_DRY_RUN_SET_FORWARD, "simulación: se guardaría la lectura y se adelantaría el reloj %s s"_cp850},
        {DIAG_DRY_RUN_SET_BACK, "simulación: se guardaría la lectura y se atrasaría el reloj %s s"_cp850},
        {DIAG_OFFSET_FAR_OVER_A_DAY,
         "no se guarda la lectura: el reloj estaría desviado más de 31 años; compruebe la fecha y la hora de la "
         "lectura"_cp850},
        {READING_BEHIND, "lectura %s: el reloj va %s s atrasado (±%s s)"_cp850},
        {READING_AHEAD, "lectura %s: el reloj va %s s adelantado (±%s s)"_cp850},
        {READING_SINCE,
         "desde la lectura %s, hace %s días: ha perdido %s s, de los que tickwise ha adelantado %s s"_cp850},
        {READING_LEFT_OUT,
         "no se tienen en cuenta las lecturas anteriores a la lectura %s: otro programa puso en hora el reloj "
         "después de tomarlas"_cp850},
        {READING_RATE, "ritmo: %s s al día (±%s)"_cp850},
        {READING_RATES, "ritmos: %s s al día con el equipo en marcha (±%s), %s s al día con el equipo apagado o suspendido (±%s)"_cp850},
        {READING_ONE_RATE_WHY,
         "un solo ritmo: en los intervalos entre lecturas, la proporción de tiempo en marcha y apagado es "
         "demasiado parecida para calcular el ritmo del RTC"_cp850},
        {READING_SWITCH_TIMER, "para usarlo: systemctl disable --now %s; systemctl enable --now %s"_cp850},
        {READING_ENABLE_TIMER, "para usarlo: systemctl enable --now %s"_cp850},
        {READING_NO_TIMER_GAINS,
         "no se propone ningún temporizador: con %s s al día el reloj adelanta, y tickwise solo corrige relojes "
         "que atrasan"_cp850},
        {READING_NO_TIMER_FAST, "no se propone ningún temporizador: %s s al día es un ritmo de 1000 s al día o más; compruebe las lecturas"_cp850},
        {READING_READ_AGAIN,
         "aún no hay ritmo: las lecturas abarcan menos de un día; tome otra lectura después del %s"_cp850},
        {READING_TOO_UNCERTAIN,
         "aún no hay ritmo: %s s al día (±%s) es todavía demasiado impreciso; tome otra lectura después "
         "del %s"_cp850},
        {READING_LISTED, "lectura %s: %s, %s s de retraso (±%s s), residuo %s s"_cp850},
        {READING_LISTED_ALONE, "lectura %s: %s, %s s de retraso (±%s s)"_cp850},
        {READING_UNCONFIRMED,
         "la lectura %s se desvía más de 2 minutos: no se corrige hasta que otra lectura coincida con ella; tome "
         "otra dentro de un minuto, o descártela con --forget-reading %s"_cp850},
        {READING_CONFIRMED, "la lectura %s coincide con la lectura %s: la próxima corrección lo compensa"_cp850},
        {READING_OUTLIER,
         "la lectura %s se aparta de las demás %s s (±%s s): se guarda, pero no se usa para el ritmo ni se "
         "corrige; si fue un error, descártela con --forget-reading %s"_cp850},
        {READING_SHIFT,
         "las lecturas %s y %s coinciden entre sí, pero no con las anteriores: el reloj se puso en hora o cambió "
         "de ritmo; no se usa ninguna de las dos hasta que usted decida: descártelas con --forget-reading %s (dos "
         "veces), o empiece de cero con --forget-readings"_cp850},
        {READING_NOT_FITTED, "la lectura %s no se usa para el ritmo: %s"_cp850},
        {READING_WHY_UNCONFIRMED, "se desvía más de 2 minutos, y aún no coincide con ella ninguna otra lectura"_cp850},
        {READING_WHY_OUTLIER, "se aparta de las demás más de tres veces su incertidumbre"_cp850},
        {READING_WHY_SHIFT, "coincide con la lectura contigua, pero no con las anteriores"_cp850},
        {READING_ONE_RATE_UNCERTAIN,
         "un solo ritmo: el ritmo con el equipo apagado o suspendido aún no se conoce con una precisión de una "
         "décima; lo darán lecturas tomadas antes y después de apagarlo o suspenderlo"_cp850},
        {READING_TIMER_AGREES, "el temporizador en uso, %s, coincide con las lecturas"_cp850},
        {READING_TIMERS_TWICE,
         "aviso: hay %s temporizadores de tickwise activados, y cada uno corregiría el reloj: deje solo uno"_cp850},
        {READING_LEFT_OUT_NTP,
         "no se tienen en cuenta las lecturas anteriores a la lectura %s: un servicio NTP mantuvo el reloj después "
         "de tomarlas"_cp850},
        {DIAG_READING_UNDER_NTP,
         "no se guarda la lectura: un servicio NTP mantiene este reloj, y mientras lo haga las lecturas no pueden "
         "dar su ritmo: desactívelo (timedatectl set-ntp false), o deje que sea él quien mantenga el reloj en "
         "lugar de tickwise"_cp850},
        {READING_SET_FORWARD, "reloj puesto en hora según la lectura: adelantado %s s"_cp850},
        {READING_SET_BACK, "reloj puesto en hora según la lectura: atrasado %s s"_cp850},
        {READING_NONE, "no hay lecturas guardadas en %s"_cp850},
        {DIAG_RUN_AS_ROOT, " (ejecútelo como root o mediante el temporizador)"_cp850},
        {DIAG_WAITING_FOR_LOCK, "esperando a que termine otra ejecución de tickwise en %s"_cp850},
        {DIAG_WAITING_FOR_RTC, "esperando a que el reloj de tiempo real (RTC) %s cambie de segundo"_cp850},
        {DIAG_FIRST_READING, "se ha guardado la primera lectura en %s"_cp850},
        {DIAG_ONE_READING_FORGOTTEN, "lectura descartada: 1; se ha eliminado %s"_cp850},
        {DIAG_DAMAGED_READINGS_REMOVED, "se han descartado las lecturas: se ha eliminado %s, que estaba dañado"_cp850},
        {DIAG_UNREAD_READINGS_REMOVED, "se han descartado las lecturas: se ha eliminado %s, que no se podía leer"_cp850},
        {DIAG_DRY_RUN_KEEP_CLOCKS_NO_RTC, "simulación: aún no hay nada que corregir; se guardaría duvavud.clocks (no hay reloj de tiempo real (RTC) que poner en hora)"_cp850},
        {READING_FILE, "lecturas de %s:"_cp850},
        {READING_LISTED_AHEAD, "lectura %s: %s, %s s de adelanto (±%s s), residuo %s s"_cp850},
        {READING_LISTED_ALONE_AHEAD, "lectura %s: %s, %s s de adelanto (±%s s)"_cp850},
        {READING_SINCE_GAINED, "desde la lectura %s, hace %s días: se ha adelantado %s s, con %s s adelantados por tickwise"_cp850},
        {READING_ALONE,
         "la lectura %s no se corrige hasta que otra lectura coincida con ella: tome otra dentro de un minuto, o "
         "ponga el reloj en hora según ella con --set"_cp850},
        {READING_ZONE_LIKE,
         "la lectura %s se desvía casi un número exacto de cuartos de hora, como la desvía una zona horaria o un "
         "horario de verano equivocados: no se corrige, aunque otra coincida con ella; compruebe TZ o, si el reloj "
         "de verdad va tan desviado, póngalo en hora con --set"_cp850},
        {READING_DUE_AFTER, "próxima lectura después del %s, cuando el reloj pueda ir desviado un segundo"_cp850},
        {DIAG_AUTO_NO_READINGS,
         "aún no hay lecturas, así que no hay ritmo: no se corrige nada hasta que lo den; tome la primera: "
         "tickwise_es --reading HH:MM:SS --set"_cp850},
        {DIAG_AUTO_READ_AGAIN,
         "las lecturas aún no dan un ritmo: no se corrige nada hasta que lo den; tome otra lectura después del %s"_cp850},
        {DIAG_AUTO_UNCHECKED,
         "las lecturas apenas bastan para dar un ritmo, y ninguna otra lo comprueba: no se corrige nada hasta que "
         "otra coincida; tome otra lectura después del %s"_cp850},
        {DIAG_AUTO_DISPUTED,
         "las lecturas no concuerdan: dos coinciden entre sí, pero no con las anteriores (tickwise_es --readings "
         "dice cuáles); no se corrige nada hasta que descarte el error con --forget-reading"_cp850},
        {DIAG_AUTO_TWO_RATES_NEEDED,
         "las lecturas incluyen tiempo apagado a un ritmo que aún no distinguen del de en marcha: no se corrige nada "
         "hasta que lo distingan lecturas tomadas justo antes de apagar el equipo y justo después de arrancarlo"_cp850},
        {DIAG_AUTO_TOO_FAST,
         "las lecturas dan %s s al día, 1000 s al día o más: no se corrige nada; revíselas (tickwise_es "
         "--readings)"_cp850},
        {DIAG_AUTO_RATE,
         "a %s s al día: el ritmo de las lecturas, %s (±%s), menos la mitad de su ±, para que el reloj quede "
         "atrasado"_cp850},
        {DIAG_AUTO_RATES,
         "a %s s al día encendido y %s apagado: los ritmos de las lecturas, %s (±%s) y %s (±%s), cada uno menos "
         "la mitad de su ±, para que el reloj quede atrasado"_cp850},
        {DIAG_READING_DUE, "toca tomar una lectura: tickwise_es --reading HH:MM:SS"_cp850},
        {READING_DISAGREES,
         "la lectura %s no coincide con la lectura %s: se aparta %s s (±%s s); una de las dos es un error, y no "
         "se corrige ninguna; tome otra dentro de un minuto para saber cuál"_cp850},
        {READING_OUTVOTED,
         "la lectura %s queda descartada: las lecturas %s y %s coinciden entre sí, pero no con ella; se guarda, "
         "pero no se usa: si fue un error, bórrela con --forget-reading %s"_cp850},
        {READING_WHY_OUTVOTED, "las dos lecturas siguientes coinciden entre sí, pero no con ella"_cp850},
        {STATUS_DIRECTORY, "directorio: %s"_cp850},
        {STATUS_RECORD, "última corrección: %s, con una fracción pendiente de %s s"_cp850},
        {STATUS_NO_RECORD, "última corrección: ninguna; una ejecución sin ritmo registra una referencia"_cp850},
        {STATUS_RECORD_UNUSABLE, "última corrección: no se puede usar duvavud.dat; una ejecución sin ritmo registrará una nueva referencia"_cp850},
        {STATUS_TIMER, "temporizador activado: %s"_cp850},
        {STATUS_NO_TIMER, "temporizador activado: ninguno"_cp850},
        {STATUS_OWED, "a %s s al día: retraso acumulado ahora, %s s"_cp850},
        {STATUS_OWED_TWO, "a %s s al día en marcha y %s s al día apagado: retraso acumulado ahora, %s s"_cp850},
        {STATUS_OWED_UNKNOWN, "a %s: sin un duvavud.dat utilizable no se sabe el retraso acumulado"_cp850},
        {STATUS_AUTO_NO_RATE, "auto: las lecturas aún no dan un ritmo, así que no hay retraso acumulado"_cp850},
        {STATUS_READINGS, "lecturas: %s, del %s al %s (%s días)"_cp850},
        {STATUS_NO_READINGS, "lecturas: ninguna"_cp850},
        {STATUS_READINGS_UNUSABLE, "lecturas: no se puede usar duvavud.readings; use --forget-readings para empezar de cero"_cp850},
        {STATUS_BEHIND_NOW, "el reloj ahora, según las lecturas: %s s atrasado (±%s s)"_cp850},
        {STATUS_AHEAD_NOW, "el reloj ahora, según las lecturas: %s s adelantado (±%s s)"_cp850},
        {STATUS_MEASURED, "arranques desde la última corrección: al leer el RTC, el núcleo dejó el reloj %s s atrasado"_cp850},
        {STATUS_RTC_UTC, "reloj de tiempo real (RTC): %s, en UTC"_cp850},
        {STATUS_RTC_LOCAL, "reloj de tiempo real (RTC): %s, en hora local"_cp850},
        {STATUS_RTC_ADJTIME, "reloj de tiempo real (RTC): %s, en UTC o en hora local: no se puede leer /etc/adjtime: %s"_cp850},
        {STATUS_NO_RTC, "reloj de tiempo real (RTC): ninguno"_cp850},
        {STATUS_NTP, "NTP: un servicio de hora mantiene en hora el reloj; tickwise no hace falta junto a él"_cp850},
        {STATUS_NO_NTP, "NTP: ningún servicio de hora mantiene en hora el reloj"_cp850},
        {DIAG_UNKNOWN_ERROR, "Error desconocido %s"_cp850},
    }),
    .errors = ERRORS_ES,
};

// Runs while this file compiles, so a text edited above is checked by the next build and nothing
// is left to do at run time. The result of catalogue_fault is a template argument, which has two
// effects: the call must be a constant expression, and its value becomes part of the type
// CatalogueCheck<...>, where a compiler can show it when the assertion fails; a plain true or
// false condition would not carry that value. It has to stand below the definition, because
// CATALOG_ES can be read in a constant expression only once its constexpr initializer is complete.
static_assert(CatalogueCheck<catalogue_fault(CATALOG_ES)>::passed);

}  // namespace tickwise
