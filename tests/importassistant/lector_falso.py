#!/usr/bin/env python3
# Stand-in for the document reader. Its mode comes from the environment variable
# LECTOR_FALSO_MODO: "ok" writes a JSON beside the document and prints its path after blank
# lines; "falla" writes a reason on standard error and ends with 3; "mudo" prints nothing;
# "colgado" forks a child and both sleep (the test's time limit kills them), writing the
# child's process id first (a fork, not a new interpreter: the id is there at once), whole or
# not at all (written beside it, then renamed).
import os, sys, time

modo = os.environ.get("LECTOR_FALSO_MODO", "ok")
argumentos = sys.argv[1:]
documento = argumentos[0]
salida = argumentos[argumentos.index("--outdir") + 1]
if modo == "colgado":
    hijo = os.fork()
    if hijo == 0:
        time.sleep(600)
        os._exit(0)
    with open(os.path.join(salida, "hijo.pid.tmp"), "w") as f:
        f.write(str(hijo))
    os.replace(os.path.join(salida, "hijo.pid.tmp"), os.path.join(salida, "hijo.pid"))
    time.sleep(600)
import json
with open(os.path.join(salida, "argumentos.json"), "w", encoding="utf-8") as f:
    json.dump(argumentos, f)
if modo == "ok":
    ruta = os.path.join(salida, "lectura.json")
    with open(ruta, "w", encoding="utf-8") as f:
        json.dump({"CAB": {"Nombre": "Distribuidora Ñandú", "CUIT": "30-71234567-9"},
                   "ROWS": [{"Codigo_Articulo": "A1", "Descripcion": "Azúcar", "Importe_Lista": "100"}]},
                  f, ensure_ascii=False)
    print("\r\n   \r\n  " + ruta + "  \r\notra linea")
elif modo == "falla":
    sys.stderr.write("El documento esta protegido")
    sys.exit(3)
elif modo == "mudo":
    pass
