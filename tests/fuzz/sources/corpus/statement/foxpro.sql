Select A + " " + B as ART_DESCRIPCION
 from articulos