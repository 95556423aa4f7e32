-- Family database: the tables and views that Corvina reads and writes.
-- Plain SQL Server DDL. On SQL Server it runs as it stands (batches separated by GO lines);
-- the embedded SQLite family database runs it through the SQL Server translator, which gives
-- every text column the family collation and enforces declared lengths.
--
-- Conventions of the family:
--   * article codes are char(25), right-aligned with leading blanks ("     ...      123");
--   * short table codes (units, types, rubros, lists, policies, provinces, currencies,
--     VAT conditions, business units, cash boxes) are char(4), right-aligned ("   1");
--   * amounts are money (4 decimals); rates, margins and quantities float; flags bit
--     unless a program writes other values than 0/1 (then smallint);
--   * long free text is varchar(max) (text could not be compared with "=" on SQL Server).
-- Lengths marked "chosen" are not fixed by any program that writes them; they are sized
-- above the longest value the programs produce.
-- Four columns that the program adds to older databases are already here
-- (V_AV_AzeciosProvHis.Transmision, V_TA_TREVALO.PreProcesoGeneraArchivo,
-- MV_TRANSMISIONES.MarcaEnCurso and Ubicacion_Completa): the check then finds them and adds nothing.
-- Tables that the program creates itself (V_AV_AzeciosSnapshot with V_AV_AzeciosGrabados and
-- V_AV_AzeciosAnuladas, IA_ProveedorArticuloUdsXBl, #tTemp) are not part of this script.

-- ---------------------------------------------------------------------------------------
-- Settings, users, audit
-- ---------------------------------------------------------------------------------------

-- Settings shared by every program of the family. CLAVE is not unique by constraint:
-- other programs insert keys in several spellings and rely on the server's comparison.
-- CLAVE 100 (longest key built by the program: "PreciosSinUnidad_" + 50 = 67).
CREATE TABLE TA_CONFIGURACION (
    GRUPO varchar(50) NULL,
    CLAVE varchar(100) NOT NULL,
    VALOR varchar(max) NULL,
    VALORAUX varchar(max) NULL,
    PoliticaNegocio bit NULL DEFAULT 0,
    DESCRIPCION varchar(255) NULL
)
GO
CREATE INDEX IX_TA_CONFIGURACION_CLAVE ON TA_CONFIGURACION (CLAVE)
GO

-- Application users, owned by the family's other programs: this program reads the users
-- and their rights and never writes here (Password keeps the family's own stored form).
-- Administrador: smallint, 1 = administrator (a Boolean read as a number).
CREATE TABLE TA_USUARIOS (
    NOMBRE varchar(50) NOT NULL,
    SISTEMA varchar(20) NOT NULL DEFAULT 'KORA',
    Password varchar(200) NULL,
    Administrador smallint NOT NULL DEFAULT 0,
    UNegocio char(4) NULL,
    verproforma bit NULL DEFAULT 0,
    CLASEPUSA varchar(50) NULL,
    GRUPO varchar(50) NULL,
    IdVendedor char(4) NULL,
    V_Descuentos bit NULL DEFAULT 0,
    CONSTRAINT PK_TA_USUARIOS PRIMARY KEY (NOMBRE, SISTEMA)
)
GO

-- This program's own passwords of the users of TA_USUARIOS: a salted slow hash per user and
-- system, never the password itself (200 leaves room for algorithm, cost, salt and digest).
CREATE TABLE CORVINA_CLAVES (
    NOMBRE varchar(50) NOT NULL,
    SISTEMA varchar(20) NOT NULL,
    Clave varchar(200) NOT NULL,
    CONSTRAINT PK_CORVINA_CLAVES PRIMARY KEY (NOMBRE, SISTEMA)
)
GO

-- The lowest version of this program that may run lists and undo receptions on the database
-- (one row, Clave 1; "major.minor.patch", compared number by number). A program that opens a
-- database made before this table makes it when missing.
CREATE TABLE CORVINA_PROGRAMA (
    Clave int NOT NULL,
    VersionMinima varchar(20) NOT NULL,
    FechaHora datetime NULL,
    CONSTRAINT PK_CORVINA_PROGRAMA PRIMARY KEY (Clave)
)
GO

-- Rights of each user: one row per task code ("D010301").
CREATE TABLE TA_TAREAS (
    USUARIO varchar(50) NOT NULL,
    SISTEMA varchar(50) NOT NULL DEFAULT 'KORA',
    TAREA varchar(20) NOT NULL,
    CONSTRAINT PK_TA_TAREAS PRIMARY KEY (USUARIO, SISTEMA, TAREA)
)
GO

-- Menu entries; Proceso may name several programs (searched with LIKE).
CREATE TABLE TA_MENU (
    Menu varchar(20) NOT NULL DEFAULT '',
    Clave varchar(20) NOT NULL,
    Proceso varchar(255) NULL,
    Nombre varchar(100) NULL,
    CONSTRAINT PK_TA_MENU PRIMARY KEY (Menu, Clave)
)
GO

-- Access log: Ingreso and EGRESO are text "dd/mm/yy hh:mm" as the family writes them
-- (EGRESO NULL while the task is open).
CREATE TABLE Control_Acceso (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_Control_Acceso PRIMARY KEY,
    Maquina varchar(50) NULL,
    Usuario varchar(50) NULL,
    Formulario varchar(50) NULL,
    Tarea varchar(100) NULL,
    Ingreso varchar(20) NULL,
    NombreUsuario varchar(50) NULL,
    EGRESO varchar(20) NULL
)
GO

-- Cash boxes (read by non-administrators through SS_V_TA_CAJAS).
CREATE TABLE V_TA_Cajas (
    IdCajas char(4) NOT NULL CONSTRAINT PK_V_TA_Cajas PRIMARY KEY,
    Descripcion varchar(50) NULL
)
GO

-- Business units.
CREATE TABLE v_ta_unidadNegocio (
    codigo char(4) NOT NULL CONSTRAINT PK_v_ta_unidadNegocio PRIMARY KEY,
    razon_social varchar(100) NULL,
    Descripcion varchar(100) NULL,
    Cuit varchar(13) NULL,
    PDV varchar(4) NULL
)
GO

-- Document actions log (audit of the synchronization: TC "PSYN").
CREATE TABLE V_MV_CPTEACCIONES (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MV_CPTEACCIONES PRIMARY KEY,
    TC char(4) NOT NULL,
    IdComprobante varchar(50) NULL,
    IdComplemento int NULL,
    Tipo_accion varchar(2) NULL,
    FECHAHORA datetime NULL,
    Usuario varchar(50) NULL,
    PC varchar(50) NULL,
    SYSTEMUSER varchar(255) NULL,
    Proceso varchar(255) NULL,
    ProcesoLote varchar(25) NULL,
    Cuenta varchar(15) NULL
)
GO

-- Error log; Fecha is text "dd/mm/yy hh:mm" as the family writes it.
CREATE TABLE AUX_ERR (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_AUX_ERR PRIMARY KEY,
    Proceso varchar(100) NULL,
    Fecha varchar(20) NULL,
    Error int NULL,
    Descripcion varchar(250) NULL,
    sql varchar(max) NULL,
    PC varchar(50) NULL,
    Usuario varchar(50) NULL
)
GO

-- Saved window layouts: several rows per control, no unique key.
CREATE TABLE TA_CONFIG_FORM (
    FORMULARIO varchar(100) NOT NULL,
    USUARIO varchar(50) NULL,
    TIPOOBJETO varchar(50) NULL,
    NOMBRE varchar(50) NULL,
    PROPIEDAD varchar(50) NULL,
    DATAFIELD varchar(50) NULL,
    VALOR varchar(max) NULL
)
GO
CREATE INDEX IX_TA_CONFIG_FORM ON TA_CONFIG_FORM (FORMULARIO, USUARIO)
GO

-- Scheduled tasks of the family's task runner. HORAEJECUCION is text "HH:MM".
CREATE TABLE TA_TAREAS_AUTOMATICAS (
    CODIGO varchar(50) NOT NULL CONSTRAINT PK_TA_TAREAS_AUTOMATICAS PRIMARY KEY,
    NOMBRE varchar(100) NULL,
    HABILITADA bit NOT NULL DEFAULT 0,
    TIPOEJECUCION varchar(20) NULL,
    EJECUTABLE varchar(260) NULL,
    DIRECTORIOTRABAJO varchar(260) NULL,
    PARAMETROS varchar(255) NULL,
    HORAEJECUCION varchar(5) NULL,
    INTERVALOMINUTOS int NULL,
    TIMEOUTMINUTOS int NULL,
    MOSTRARVENTANA bit NOT NULL DEFAULT 0,
    EQUIPOEJECUCION varchar(50) NULL,
    ESTADO varchar(20) NULL,
    PROXIMAEJECUCION datetime NULL,
    FECHAMODIFICACION datetime NULL
)
GO

-- Run log of the task runner; the program only checks that it exists.
CREATE TABLE CONTROL_TAREAS_AUTOMATICAS (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_CONTROL_TAREAS_AUTOMATICAS PRIMARY KEY,
    CODIGO varchar(50) NULL,
    FECHAHORA datetime NULL,
    RESULTADO varchar(255) NULL
)
GO

-- ---------------------------------------------------------------------------------------
-- Supplier price lists
-- ---------------------------------------------------------------------------------------

-- One row per supplier list. The list editor stores a value right-aligned when the
-- column's defined size is 29 or less, so codes are short and free texts are 30 or more.
-- SoloAlta .. NombreCampoF1 are smallint: the editor writes "1"/"0" and the importer
-- writes a check-box value 0, 1 or 2; any non-zero value means yes.
CREATE TABLE V_TA_TREVALO (
    Proveedor varchar(50) NOT NULL CONSTRAINT PK_V_TA_TREVALO PRIMARY KEY,
    odbc varchar(500) NULL,
    Sentencia varchar(max) NULL,
    CuentaProveedor varchar(15) NULL,
    PoliticaPrecios char(4) NULL,
    Lista char(4) NULL,
    Tabla varchar(260) NULL,
    PreProceso varchar(260) NULL,
    Usuario varchar(50) NULL,
    Pasword varchar(50) NULL,
    SqlPrevio varchar(255) NULL,
    Condicion varchar(255) NULL,
    RangoDesde varchar(30) NULL,
    RangoHasta varchar(30) NULL,
    Notas varchar(max) NULL,
    Hoja varchar(128) NULL,
    SoloAlta smallint NULL DEFAULT 0,
    SoloModificacion smallint NULL DEFAULT 0,
    GeneraListaC smallint NULL DEFAULT 0,
    GeneraListaV smallint NULL DEFAULT 0,
    NombreCampoF1 smallint NULL DEFAULT 0,
    CamposClave varchar(30) NULL,
    PreProcesoGeneraArchivo bit NULL DEFAULT 0,
    UltimoHashProcesado varchar(32) NULL,
    FHACTUALIZACION datetime NULL,
    Altas int NULL,
    Actualizados int NULL,
    SinCambios int NULL,
    Errores int NULL
)
GO

-- Field mapping of each list: INTERFACE is "@" + list name.
CREATE TABLE V_TA_INTERFACES_ASIGNACIONCAMPOS (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_TA_INTERFACES_ASIGNACIONCAMPOS PRIMARY KEY,
    INTERFACE varchar(51) NOT NULL,
    CAMPO_ORIGEN varchar(255) NULL,
    CAMPO_TABLA varchar(30) NULL,
    TABLA_ORIGEN varchar(50) NULL,
    SECUENCIA int NULL,
    CAMPO varchar(50) NULL
)
GO
CREATE INDEX IX_V_TA_INTERFACES_ASIGNACIONCAMPOS ON V_TA_INTERFACES_ASIGNACIONCAMPOS (INTERFACE, CAMPO_TABLA)
GO

-- ---------------------------------------------------------------------------------------
-- Articles and prices
-- ---------------------------------------------------------------------------------------

-- Article master. Column 0 (ID) is never copied between variants nor replicated.
-- IDARTICULO of a variant is "code|sex|size|colour" (fits in 25).
-- TasaIVA, Impuestos, Exento and PorcSeguro have defaults: pricing fails on NULL there.
CREATE TABLE V_MA_ARTICULOS (
    ID int IDENTITY(1,1) NOT NULL,
    IDARTICULO char(25) NOT NULL CONSTRAINT PK_V_MA_ARTICULOS PRIMARY KEY,
    DESCRIPCION varchar(100) NULL,
    DESCRIPABREV varchar(50) NULL,
    PRESENTACION varchar(50) NULL,
    IDTIPO char(4) NULL,
    IdRUBRO char(4) NULL,
    IDUNIDAD char(4) NULL,
    UD_CPRA char(4) NULL,
    UD_TTE char(4) NULL,
    UMCB1 char(4) NULL,
    UMCB2 char(4) NULL,
    UMCB3 char(4) NULL,
    UMCB4 char(4) NULL,
    POLITICAPRECIOS char(4) NULL,
    IDFAMILIA varchar(12) NULL,
    CodigoBarra varchar(25) NULL,
    CODIGOBARRADUN varchar(25) NULL,
    CODIGOBARRA1 varchar(25) NULL,
    CODIGOBARRA2 varchar(25) NULL,
    CODIGOBARRA3 varchar(25) NULL,
    CODIGOBARRA4 varchar(25) NULL,
    CUENTAPROVEEDOR varchar(15) NULL,
    CODIGOARTPROVEEDOR varchar(25) NULL,
    Moneda char(4) NULL DEFAULT '   1',
    TasaIVA float NOT NULL DEFAULT 0,
    Impuestos money NOT NULL DEFAULT 0,
    COSTO money NULL DEFAULT 0,
    PRECIO1 money NULL DEFAULT 0,
    PRECIO2 money NULL DEFAULT 0,
    PRECIO3 money NULL DEFAULT 0,
    PRECIO4 money NULL DEFAULT 0,
    PRECIO5 money NULL DEFAULT 0,
    PRECIO6 money NULL DEFAULT 0,
    PRECIO7 money NULL DEFAULT 0,
    PRECIO8 money NULL DEFAULT 0,
    PRECIO9 money NULL,
    UTILIDAD float NULL,
    FHULTIMOCOSTO datetime NULL,
    fhalta datetime NULL,
    DESDETRIGGER smallint NULL DEFAULT 0,
    usuario varchar(50) NULL,
    SexoDefault char(1) NULL,
    TalleDefault varchar(50) NULL,
    ColorDefault varchar(50) NULL,
    CuentaContableC varchar(15) NULL,
    CuentaContable varchar(15) NULL,
    PUNTOPEDIDO int NULL DEFAULT 0,
    PUNTOMAXIMO int NULL DEFAULT 0,
    Suspendido bit NULL DEFAULT 0,
    Exento bit NOT NULL DEFAULT 0,
    Pesable bit NOT NULL DEFAULT 0,
    UsaSerie bit NOT NULL DEFAULT 0,
    UsaLote bit NOT NULL DEFAULT 0,
    ActualizaCosto int NULL DEFAULT 0,
    OBSERVACIONES varchar(255) NULL,
    Dto1 float NULL,
    Dto2 float NULL,
    Dto3 float NULL,
    Dto4 float NULL,
    Dto5 float NULL,
    Dto6 float NULL,
    Dto7 float NULL,
    Dto8 float NULL,
    Dto9 float NULL,
    Rec1 float NULL,
    Rec2 float NULL,
    Rec3 float NULL,
    PorcSeguro float NULL DEFAULT 0,
    FhDtoDesde datetime NULL,
    FhDtoHasta datetime NULL,
    PesoUnitario decimal(18,4) NULL,
    Origen tinyint NULL,
    IdExterno bigint NULL,
    imagen varbinary(max) NULL,
    RutaImagen varchar(255) NULL
)
GO
-- The code lookup walks this index in description order and tests code and suspension from it
-- too, so that a search as the user types never reads the table's rows.
CREATE INDEX IX_V_MA_ARTICULOS_DESCRIPCION ON V_MA_ARTICULOS (DESCRIPCION, IDARTICULO, SUSPENDIDO)
GO
CREATE INDEX IX_V_MA_ARTICULOS_PROVEEDOR ON V_MA_ARTICULOS (CUENTAPROVEEDOR, CODIGOARTPROVEEDOR)
GO
CREATE INDEX IX_V_MA_ARTICULOS_CODIGOBARRA ON V_MA_ARTICULOS (CodigoBarra)
GO

-- Price-list rows: TIPOLISTA 'C' purchase, 'V' sale; older rows may have it NULL (readers
-- use ISNULL), so the key (IDLISTA, TIPOLISTA, IDARTICULO) is a unique index, not the
-- primary key. Prices default to 0 because the run reads them right after inserting a row.
-- precio9/precio10 are quantity-offer prices.
CREATE TABLE V_MA_PRECIOS (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MA_PRECIOS PRIMARY KEY,
    IDLISTA char(4) NOT NULL,
    TIPOLISTA char(1) NULL,
    IDARTICULO char(25) NOT NULL,
    NOMBRE varchar(150) NULL,
    DESCRIPCIONARTICULO varchar(100) NULL,
    RUBRO char(4) NULL,
    TIPO char(4) NULL,
    IDUNIDAD char(4) NULL,
    POLITICAPRECIOS char(4) NULL,
    IdMoneda char(4) NULL DEFAULT '   1',
    CUENTAPROVEEDOR varchar(15) NULL,
    IDARTICULOPROVEEDOR varchar(25) NULL,
    COSTO money NULL DEFAULT 0,
    PRECIO1 money NULL DEFAULT 0,
    PRECIO2 money NULL DEFAULT 0,
    PRECIO3 money NULL DEFAULT 0,
    PRECIO4 money NULL DEFAULT 0,
    PRECIO5 money NULL DEFAULT 0,
    PRECIO6 money NULL DEFAULT 0,
    PRECIO7 money NULL DEFAULT 0,
    PRECIO8 money NULL DEFAULT 0,
    precio9 money NULL,
    precio10 money NULL,
    cantidadof2 float NULL,
    cantidadof3 float NULL,
    fhofertadesde datetime NULL,
    fhofertahasta datetime NULL,
    UTILIDAD float NULL DEFAULT 0,
    ConIva bit NULL DEFAULT 0,
    ActualizaBase smallint NULL DEFAULT 0,
    DESDETRIGGER smallint NULL DEFAULT 0,
    usuario varchar(50) NULL
)
GO
CREATE UNIQUE INDEX UX_V_MA_PRECIOS ON V_MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO)
GO
CREATE INDEX IX_V_MA_PRECIOS_ARTICULO ON V_MA_PRECIOS (IDARTICULO)
GO
CREATE INDEX IX_V_MA_PRECIOS_PROVEEDOR ON V_MA_PRECIOS (CUENTAPROVEEDOR, IDARTICULOPROVEEDOR)
GO

-- Price-list headers.
CREATE TABLE V_MA_PRECIOSCAB (
    IDLISTA char(4) NOT NULL,
    TIPOLISTA char(1) NOT NULL,
    NOMBRE varchar(150) NULL,
    CONSTRAINT PK_V_MA_PRECIOSCAB PRIMARY KEY (IDLISTA, TIPOLISTA)
)
GO

-- Draft prices (also on every point of sale).
CREATE TABLE V_MA_PRECIOS_BORRADOR (
    ID int IDENTITY(1,1) NOT NULL,
    IDARTICULO char(25) NOT NULL,
    TIPOLISTA char(1) NOT NULL,
    idLista char(4) NOT NULL,
    Nombre varchar(150) NULL,
    costo money NULL DEFAULT 0,
    Precio4 money NULL DEFAULT 0,
    desdetrigger smallint NULL DEFAULT 0,
    Usuario varchar(50) NULL,
    CONSTRAINT PK_V_MA_PRECIOS_BORRADOR PRIMARY KEY (IDARTICULO, TIPOLISTA, idLista)
)
GO

-- Receptions (numbered per type). observaciones is 250: the undo writes a long mark.
-- Fecha is a date (read back by date); Hora stays text "HH:MM".
CREATE TABLE MV_TRANSMISIONES (
    Tipo varchar(4) NOT NULL,
    Transmision int NOT NULL,
    Fecha datetime NULL,
    Hora varchar(5) NULL,
    Responsable_Recepcion varchar(50) NULL,
    Ubicacion_Archivo varchar(100) NULL,
    ANULADO smallint NULL DEFAULT 0,
    observaciones varchar(250) NULL,
    registros_recibidos int NULL,
    registros_enviados int NULL,
    -- This program's mark of a reception that a run is writing: the server's time of its last
    -- refresh, the computer and the process ("yyyy-MM-dd HH:mm:ss|computer|pid").
    MarcaEnCurso varchar(120) NULL,
    -- This program's whole path of the reception's source: Ubicacion_Archivo keeps its first 100
    -- characters, as the family's other programs read it.
    Ubicacion_Completa varchar(max) NULL,
    CONSTRAINT PK_MV_TRANSMISIONES PRIMARY KEY (Tipo, Transmision)
)
GO

-- Supplier-price history written by the run: Tipo 'A' new article, 'M' change.
CREATE TABLE V_AV_AzeciosProvHis (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_AV_AzeciosProvHis PRIMARY KEY,
    Tipo char(1) NULL,
    FechaHora datetime NULL,
    IdArticulo char(25) NULL,
    PrecioProv money NULL,
    PrecioProvAnt money NULL,
    Transmision int NULL CONSTRAINT DF_V_AV_AzeciosProvHis_Transmision DEFAULT (0)
)
GO
CREATE INDEX IX_V_AV_AzeciosProvHis_Transmision ON V_AV_AzeciosProvHis (Transmision, Tipo)
GO

-- Price history written by the family's other programs; IDLISTA NULL or blank = the
-- article's own prices.
CREATE TABLE V_AV_AzeciosHis (
    Id int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_AV_AzeciosHis PRIMARY KEY,
    IDARTICULO char(25) NULL,
    IDLISTA char(4) NULL,
    FechaHora datetime NULL,
    USUARIO varchar(50) NULL,
    COSTO money NULL,
    PRECIO1 money NULL,
    PRECIO2 money NULL,
    PRECIO3 money NULL,
    PRECIO4 money NULL,
    PRECIO5 money NULL,
    PRECIO6 money NULL,
    PRECIO7 money NULL,
    PRECIO8 money NULL
)
GO
CREATE INDEX IX_V_AV_AzeciosHis_Articulo ON V_AV_AzeciosHis (IDARTICULO, FechaHora)
GO

-- ---------------------------------------------------------------------------------------
-- Reference codes
-- ---------------------------------------------------------------------------------------

CREATE TABLE v_ta_tipoarticulo (
    idtipo char(4) NOT NULL CONSTRAINT PK_v_ta_tipoarticulo PRIMARY KEY,
    descripcion varchar(50) NULL
)
GO

-- Rubros; also holds the brands.
CREATE TABLE v_ta_rubros (
    idrubro char(4) NOT NULL CONSTRAINT PK_v_ta_rubros PRIMARY KEY,
    descripcion varchar(50) NULL
)
GO

-- Families: two characters per level, up to six levels.
CREATE TABLE v_ta_familias (
    idfamilia varchar(12) NOT NULL CONSTRAINT PK_v_ta_familias PRIMARY KEY,
    descripcion varchar(50) NULL,
    idPolitica char(4) NULL
)
GO

-- Units. Some programs insert only code and description: the other two have defaults.
CREATE TABLE v_ta_Unidad (
    IdUnidad char(4) NOT NULL CONSTRAINT PK_v_ta_Unidad PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    FECHAHORA_GRABACION datetime NULL,
    TRANSMISION int NULL DEFAULT 0
)
GO

-- Price policies: CLASEn margins, FCOSTO/FCLASEn formulas such as "<COSTO>%+30".
CREATE TABLE V_TA_POLITICAPRECIOS (
    CODIGO char(4) NOT NULL CONSTRAINT PK_V_TA_POLITICAPRECIOS PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    CLASE1 float NULL DEFAULT 0,
    CLASE2 float NULL DEFAULT 0,
    CLASE3 float NULL DEFAULT 0,
    CLASE4 float NULL DEFAULT 0,
    CLASE5 float NULL DEFAULT 0,
    CLASE6 float NULL DEFAULT 0,
    CLASE7 float NULL DEFAULT 0,
    CLASE8 float NULL DEFAULT 0,
    FCOSTO varchar(100) NULL,
    FCLASE1 varchar(100) NULL,
    FCLASE2 varchar(100) NULL,
    FCLASE3 varchar(100) NULL,
    FCLASE4 varchar(100) NULL,
    FCLASE5 varchar(100) NULL,
    FCLASE6 varchar(100) NULL,
    FCLASE7 varchar(100) NULL,
    FCLASE8 varchar(100) NULL
)
GO

-- Depots (read by non-administrators through SS_V_TA_DEPOSITO).
CREATE TABLE V_TA_DEPOSITO (
    IdDeposito char(4) NOT NULL CONSTRAINT PK_V_TA_DEPOSITO PRIMARY KEY,
    Descripcion varchar(50) NULL
)
GO

CREATE TABLE TA_MONEDAS (
    CODIGO char(4) NOT NULL CONSTRAINT PK_TA_MONEDAS PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

-- Exchange rates by date; MonedaN is the rate of the currency with code N.
CREATE TABLE TA_COTIZACION (
    id int IDENTITY(1,1) NOT NULL,
    FECHA_HORA datetime NOT NULL CONSTRAINT PK_TA_COTIZACION PRIMARY KEY,
    Moneda1 money NULL,
    Moneda2 money NULL,
    Moneda3 money NULL,
    Moneda4 money NULL,
    Moneda5 money NULL
)
GO

-- ---------------------------------------------------------------------------------------
-- Recipes, unit equivalences, stock and other rows that refer to an article
-- ---------------------------------------------------------------------------------------

CREATE TABLE S_TA_EQUIV (
    IDARTICULO char(25) NOT NULL,
    IDUNIDAD char(4) NOT NULL,
    IDUNIDAD_EQUIV char(4) NOT NULL,
    COEFICIENTE float NULL,
    CONSTRAINT PK_S_TA_EQUIV PRIMARY KEY (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV)
)
GO

CREATE TABLE V_MA_INSUMOS (
    IdArticulo char(25) NOT NULL,
    idarticuloINSUMO char(25) NOT NULL,
    Cantidad float NULL,
    IdUnidadInsumo char(4) NULL,
    CONSTRAINT PK_V_MA_INSUMOS PRIMARY KEY (IdArticulo, idarticuloINSUMO)
)
GO
-- The composites of an input: the cost roll-up asks for them for every changed article.
CREATE INDEX IX_V_MA_INSUMOS_INSUMO ON V_MA_INSUMOS (idarticuloINSUMO)
GO

-- Labour of a recipe: Minutos is read as an amount.
CREATE TABLE V_MA_INSUMOSTAREAS (
    IDARTICULO char(25) NOT NULL,
    IdTarea char(4) NOT NULL,
    Minutos money NULL,
    Segundos smallint NULL,
    CONSTRAINT PK_V_MA_INSUMOSTAREAS PRIMARY KEY (IDARTICULO, IdTarea)
)
GO

-- Labour tasks: ValorCosto is the cost of one hour.
CREATE TABLE V_TA_Tareas (
    IdTarea char(4) NOT NULL CONSTRAINT PK_V_TA_Tareas PRIMARY KEY,
    Descripcion varchar(50) NULL,
    ValorCosto money NULL,
    Exento bit NULL DEFAULT 0
)
GO

CREATE TABLE V_MA_ArtCatRel (
    IDARTICULO char(25) NOT NULL,
    IDCATEGORIA char(4) NOT NULL,
    CONSTRAINT PK_V_MA_ArtCatRel PRIMARY KEY (IDARTICULO, IDCATEGORIA)
)
GO

-- Stock movements and document lines: the program only checks whether an article has any.
CREATE TABLE V_MV_STOCK (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MV_STOCK PRIMARY KEY,
    IDARTICULO char(25) NOT NULL,
    IdDeposito char(4) NULL,
    FECHA datetime NULL,
    CANTIDAD float NULL
)
GO
CREATE INDEX IX_V_MV_STOCK_ARTICULO ON V_MV_STOCK (IDARTICULO)
GO

CREATE TABLE V_MV_CPTEINSUMOS (
    TC char(4) NOT NULL,
    IDCOMPROBANTE varchar(20) NOT NULL,
    SECUENCIA int NOT NULL,
    IDARTICULO char(25) NOT NULL,
    CANTIDAD float NULL,
    CONSTRAINT PK_V_MV_CPTEINSUMOS PRIMARY KEY (TC, IDCOMPROBANTE, SECUENCIA)
)
GO
CREATE INDEX IX_V_MV_CPTEINSUMOS_ARTICULO ON V_MV_CPTEINSUMOS (IDARTICULO)
GO

CREATE TABLE C_MV_CPTEINSUMOS (
    TC char(4) NOT NULL,
    IDCOMPROBANTE varchar(20) NOT NULL,
    CUENTA varchar(15) NOT NULL,
    SECUENCIA int NOT NULL,
    IDARTICULO char(25) NOT NULL,
    CANTIDAD float NULL,
    CONSTRAINT PK_C_MV_CPTEINSUMOS PRIMARY KEY (TC, IDCOMPROBANTE, CUENTA, SECUENCIA)
)
GO
CREATE INDEX IX_C_MV_CPTEINSUMOS_ARTICULO ON C_MV_CPTEINSUMOS (IDARTICULO)
GO

-- Stock per article and depot. An indexed view on the production server; a table here.
CREATE TABLE Stk_Stock_UDKG (
    IDArticulo char(25) NOT NULL,
    IdDeposito char(4) NOT NULL,
    CantidadUD decimal(18,4) NULL,
    CONSTRAINT PK_Stk_Stock_UDKG PRIMARY KEY (IDArticulo, IdDeposito)
)
GO

-- Articles the counter asked for and did not have; FechaHora as written by the family.
CREATE TABLE V_MV_FALTANTES (
    FechaHora datetime NULL,
    IdArticulo char(25) NULL,
    Descripcion varchar(100) NULL,
    Usuario varchar(50) NULL
)
GO

-- Quotes (quote mode of the pricing): rows written back through a recordset.
CREATE TABLE V_MV_COTIZAR (
    ID int IDENTITY(1,1) NOT NULL CONSTRAINT PK_V_MV_COTIZAR PRIMARY KEY,
    IdArticulo char(25) NULL,
    Cot_Material char(25) NULL,
    Cot_CodImpresion char(25) NULL,
    Cot_Extrusion char(25) NULL,
    Cot_Otros1 char(25) NULL,
    Cot_Otros2 char(25) NULL,
    Cot_Otros3 char(25) NULL,
    Cot_Otros4 char(25) NULL,
    Cot_Otros5 char(25) NULL,
    Cot_Otros6 char(25) NULL,
    Cot_Otros7 char(25) NULL,
    cot_lista char(4) NULL,
    Cot_fecha datetime NULL,
    cot_caras int NULL,
    Cot_Ancho float NULL,
    Cot_Largo float NULL,
    Cot_micrones float NULL,
    Cot_Pesoesp float NULL,
    Cot_Bolsas float NULL,
    cot_colorpor float NULL,
    Cot_ColorValorKg float NULL,
    Cot_Cant5 float NULL,
    Cot_Cant6 float NULL,
    Cot_Cant7 float NULL,
    Cot_PorRecargo float NULL,
    Cot_porutilidad float NULL,
    Cot_CostoExtrusion money NULL,
    cot_costootros1 money NULL,
    cot_costootros2 money NULL,
    cot_costoimp money NULL,
    cot_CostoOtros5 money NULL,
    cot_CostoOtros6 money NULL,
    cot_CostoOtros7 money NULL,
    cot_costoimpresion varchar(30) NULL,
    COT_OBSERVACIONES varchar(255) NULL
)
GO

-- Points of sale that receive the replicated tables. ULTIMA_DETECCION as written by the family.
CREATE TABLE V_TA_TPV (
    CODIGO char(4) NOT NULL CONSTRAINT PK_V_TA_TPV PRIMARY KEY,
    Descripcion varchar(50) NULL,
    Server varchar(50) NULL,
    Dbname varchar(50) NULL,
    Usuario varchar(50) NULL,
    INTERNET bit NULL DEFAULT 0,
    BAJA bit NULL DEFAULT 0,
    OL_ExceptoArticulos bit NULL,
    OL_ExceptoPrecios bit NULL,
    OL_ExceptoCuentas bit NULL,
    OL_ExceptoTablas bit NULL,
    CONECTADO bit NULL DEFAULT 0,
    ULTIMA_DETECCION datetime NULL
)
GO

-- ---------------------------------------------------------------------------------------
-- Accounts
-- ---------------------------------------------------------------------------------------

-- Chart of accounts; TIPOVISTA "PR" supplier, "CL" customer, "PE" staff.
CREATE TABLE MA_CUENTAS (
    CODIGO varchar(15) NOT NULL CONSTRAINT PK_MA_CUENTAS PRIMARY KEY,
    DV smallint NULL DEFAULT 0,
    AJUSTE smallint NULL DEFAULT 0,
    INDICE smallint NULL DEFAULT 0,
    BIENES smallint NULL DEFAULT 0,
    DESCRIPCION varchar(150) NULL,
    TITULO bit NULL DEFAULT 0,
    BLOQUEO bit NULL DEFAULT 0,
    DADA_DE_BAJA bit NULL DEFAULT 0,
    CAJAYBANCO bit NULL DEFAULT 0,
    LIBRO_IVA_COMPRAS bit NULL DEFAULT 0,
    LIBRO_IVA_VENTAS bit NULL DEFAULT 0,
    TIPOVISTA varchar(2) NULL,
    CodigoOpcional varchar(20) NULL,
    MEDIODEPAGO varchar(2) NULL
)
GO

-- Account details. Column types decide the literals of the change-only update.
CREATE TABLE MA_CUENTASADIC (
    CODIGO varchar(15) NOT NULL CONSTRAINT PK_MA_CUENTASADIC PRIMARY KEY,
    CONTACTO varchar(150) NULL,
    IDCOND_CPRA_VTA char(4) NULL,
    IdLISTA char(4) NULL,
    IdMotivoCpra char(4) NULL,
    IDMOTIVOVTA char(4) NULL,
    PROVINCIA char(4) NULL,
    PAIS char(4) NULL,
    DOCUMENTO_TIPO char(4) NULL,
    IVA char(4) NULL,
    CLASE varchar(4) NULL,
    CALLE varchar(150) NULL,
    NUMERO varchar(10) NULL,
    CPOSTAL varchar(10) NULL,
    LOCALIDAD varchar(150) NULL,
    NUMERO_DOCUMENTO varchar(13) NULL,
    FCC_Sin_OC bit NULL DEFAULT 0,
    MAIL varchar(150) NULL,
    FAX varchar(150) NULL,
    TELEFONO varchar(50) NULL,
    IDVENDEDOR char(4) NULL
)
GO

CREATE TABLE MA_CUENTASSUC (
    CODIGO varchar(15) NOT NULL,
    SUCURSAL int NOT NULL,
    CONSTRAINT PK_MA_CUENTASSUC PRIMARY KEY (CODIGO, SUCURSAL)
)
GO

-- Provinces.
CREATE TABLE TA_ESTADOS (
    CODIGO char(4) NOT NULL CONSTRAINT PK_TA_ESTADOS PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

CREATE TABLE TA_TIPODOCUMENTO (
    CODIGO char(4) NOT NULL CONSTRAINT PK_TA_TIPODOCUMENTO PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

-- VAT conditions "   1" .. "   8".
CREATE TABLE TA_CONDIVA (
    CODIGO char(4) NOT NULL CONSTRAINT PK_TA_CONDIVA PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

CREATE TABLE ta_codigospostales (
    cp varchar(8) NOT NULL CONSTRAINT PK_ta_codigospostales PRIMARY KEY,
    LOCALIDAD varchar(100) NULL,
    idProvincia char(4) NULL
)
GO

-- ---------------------------------------------------------------------------------------
-- Accounting entries: only reached through the restricted views below
-- ---------------------------------------------------------------------------------------

CREATE TABLE MV_ASIENTOS (
    PERIODO int NOT NULL,
    MES_OPERATIVO int NULL,
    [NUMERO ASIENTO] int NOT NULL,
    SECUENCIA int NOT NULL,
    EsAjuste int NULL DEFAULT 0,
    ESRESUMEN int NULL DEFAULT 0,
    TIPO_REG varchar(3) NULL,
    Ajuste_Hasta int NULL,
    TC char(4) NULL,
    SUCURSAL int NULL,
    NUMERO int NULL,
    LETRA char(1) NULL,
    CUENTA varchar(15) NULL,
    CABCUENTA varchar(15) NULL,
    Detalle varchar(255) NULL,
    FECHA datetime NULL,
    [DEBE-HABER] char(1) NULL,
    Importe money NULL,
    CabImporte money NULL,
    CONSTRAINT PK_MV_ASIENTOS PRIMARY KEY (PERIODO, [NUMERO ASIENTO], SECUENCIA)
)
GO

-- Daily account totals of other programs: no program here reads them except through
-- their restricted views.
CREATE TABLE AC_CUENTASDIARIO (
    CUENTA varchar(15) NOT NULL,
    FECHA datetime NOT NULL,
    DESCRIPCION varchar(150) NULL,
    DEBE money NULL DEFAULT 0,
    HABER money NULL DEFAULT 0,
    CONSTRAINT PK_AC_CUENTASDIARIO PRIMARY KEY (CUENTA, FECHA)
)
GO

CREATE TABLE AC_CUENTASDIARIO_CCOSTO (
    CUENTA varchar(15) NOT NULL,
    CCOSTO char(4) NOT NULL,
    FECHA datetime NOT NULL,
    DESCRIPCION varchar(150) NULL,
    DEBE money NULL DEFAULT 0,
    HABER money NULL DEFAULT 0,
    CONSTRAINT PK_AC_CUENTASDIARIO_CCOSTO PRIMARY KEY (CUENTA, CCOSTO, FECHA)
)
GO

-- ---------------------------------------------------------------------------------------
-- Tables of the family's other programs that lookups, quick adds and document totalling
-- read (and the quick add writes). Types as those programs use them; widths of free texts
-- are chosen.
-- ---------------------------------------------------------------------------------------

-- Consignees. The lookup returns Cliente + Codigo + Sucursal as one id and cuts it back by
-- position (1-4, 5-20, 21-26): the three parts are fixed-width.
CREATE TABLE ma_destinatarios (
    Cliente char(4) NOT NULL,
    Codigo char(16) NOT NULL,
    Sucursal char(6) NOT NULL,
    Nombre varchar(50) NULL,
    Domicilio varchar(100) NULL,
    CONSTRAINT PK_ma_destinatarios PRIMARY KEY (Cliente, Codigo, Sucursal)
)
GO

-- Vehicle models (looked up by NOMBRE, grouped).
CREATE TABLE MA_MODELOS (
    TIPO_REG varchar(3) NOT NULL,
    NOMBRE varchar(50) NOT NULL,
    SECUENCIA int NOT NULL,
    CONSTRAINT PK_MA_MODELOS PRIMARY KEY (TIPO_REG, NOMBRE, SECUENCIA)
)
GO

-- Vouchers (their phones are searched by account).
CREATE TABLE V_MV_CPTE (
    TC char(4) NOT NULL,
    IDCOMPROBANTE varchar(50) NOT NULL,
    IDCOMPLEMENTO int NOT NULL DEFAULT 0,
    CUENTA varchar(15) NULL,
    NOMBRE varchar(150) NULL,
    TELEFONO varchar(50) NULL,
    CONSTRAINT PK_V_MV_CPTE PRIMARY KEY (TC, IDCOMPROBANTE, IDCOMPLEMENTO)
)
GO

-- Purchase and sale conditions.
CREATE TABLE V_TA_Cpra_Vta (
    IDCOND_CPRA_VTA char(4) NOT NULL CONSTRAINT PK_V_TA_Cpra_Vta PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    CantidadDias int NULL,
    HabilitadoPara varchar(2) NULL,
    DtoMaximo float NULL,
    FechaHora_Grabacion datetime NULL
)
GO

-- Purchase and sale reasons.
CREATE TABLE V_TA_MotivoCpra (
    IdMotivoCpra char(4) NOT NULL CONSTRAINT PK_V_TA_MotivoCpra PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

CREATE TABLE V_TA_MotivoVta (
    IdMotivoVta char(4) NOT NULL CONSTRAINT PK_V_TA_MotivoVta PRIMARY KEY,
    DESCRIPCION varchar(50) NULL
)
GO

-- Accounts of a sale reason per VAT condition ("   1" .. "   8"): account codes.
CREATE TABLE V_TA_Input_Ventas (
    IdMotivoVta char(4) NOT NULL,
    CondIva char(4) NOT NULL,
    Repuestos varchar(15) NULL,
    Servicios varchar(15) NULL,
    Otros varchar(15) NULL,
    V_DFI_CTAVTA varchar(15) NULL,
    V_DFI_IMPINT varchar(15) NULL,
    V_DFI_PERCIB varchar(15) NULL,
    V_DFI_PERCIVA varchar(15) NULL,
    V_DFI_PERCGAN varchar(15) NULL,
    V_DFI_DESCUENTO varchar(15) NULL,
    C_CFI_CTACPRA varchar(15) NULL,
    C_CFI_IMPINT varchar(15) NULL,
    C_CFI_PERCIB varchar(15) NULL,
    C_CFI_PERCIVA varchar(15) NULL,
    C_CFI_PERCGAN varchar(15) NULL,
    C_CFI_DESCUENTO varchar(15) NULL,
    PG_DESCUENTO varchar(15) NULL,
    PG_RETGAN varchar(15) NULL,
    PG_RETIB varchar(15) NULL,
    PG_RETIVA varchar(15) NULL,
    PG_ANTICIPOS varchar(15) NULL,
    CB_DESCUENTO varchar(15) NULL,
    CB_RETGAN varchar(15) NULL,
    CB_RETIB varchar(15) NULL,
    CB_RETIVA varchar(15) NULL,
    CB_ANTICIPOS varchar(15) NULL,
    DFI_IVARI varchar(15) NULL,
    DFI_IVARNI varchar(15) NULL,
    COSTO_MERCADERIA varchar(15) NULL,
    V_DFI_IMPITC varchar(15) NULL,
    CONSTRAINT PK_V_TA_Input_Ventas PRIMARY KEY (IdMotivoVta, CondIva)
)
GO

-- Accounts of a purchase reason per VAT condition: account codes.
CREATE TABLE V_TA_Input_Compras (
    IdMotivoCpra char(4) NOT NULL,
    CondIva char(4) NOT NULL,
    Repuestos varchar(15) NULL,
    Servicios varchar(15) NULL,
    Otros varchar(15) NULL,
    V_DFI_CTAVTA varchar(15) NULL,
    V_DFI_IMPINT varchar(15) NULL,
    V_DFI_PERCIB varchar(15) NULL,
    V_DFI_PERCIVA varchar(15) NULL,
    V_DFI_PERCGAN varchar(15) NULL,
    V_DFI_DESCUENTO varchar(15) NULL,
    C_CFI_CTACPRA varchar(15) NULL,
    C_CFI_IMPINT varchar(15) NULL,
    C_CFI_PERCIB varchar(15) NULL,
    C_CFI_PERCIVA varchar(15) NULL,
    C_CFI_PERCGAN varchar(15) NULL,
    C_CFI_DESCUENTO varchar(15) NULL,
    PG_DESCUENTO varchar(15) NULL,
    PG_RETGAN varchar(15) NULL,
    PG_RETIB varchar(15) NULL,
    PG_RETIVA varchar(15) NULL,
    PG_ANTICIPOS varchar(15) NULL,
    CB_DESCUENTO varchar(15) NULL,
    CB_RETGAN varchar(15) NULL,
    CB_RETIB varchar(15) NULL,
    CB_RETIVA varchar(15) NULL,
    CB_ANTICIPOS varchar(15) NULL,
    CFI_IVARI varchar(15) NULL,
    CFI_IVARNI varchar(15) NULL,
    C_CFI_IMPITC varchar(15) NULL,
    CFI_IVARI1 varchar(15) NULL,
    CFI_IVARI2 varchar(15) NULL,
    CONSTRAINT PK_V_TA_Input_Compras PRIMARY KEY (IdMotivoCpra, CondIva)
)
GO

-- Maintenance services: codes of 25 characters, right-aligned like article codes.
CREATE TABLE V_MA_MANTENIMIENTOS (
    CODIGO char(25) NOT NULL CONSTRAINT PK_V_MA_MANTENIMIENTOS PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    CUENTA varchar(15) NULL
)
GO

-- Purchase VAT book: one row per purchase document. Rates are float (read as text).
CREATE TABLE libroivacompras (
    cuenta varchar(15) NOT NULL,
    tc char(4) NOT NULL,
    sucursal varchar(4) NOT NULL,
    numero varchar(8) NOT NULL,
    letra char(1) NOT NULL,
    LIVA_TOTAL bit NULL DEFAULT 0,
    liva_impnetograv money NULL DEFAULT 0,
    LIVA_ImpNetoNGrav money NULL DEFAULT 0,
    Liva_AlicIva float NULL,
    Liva_AlicIva2 float NULL,
    Liva_AlicIva3 float NULL,
    Liva_AlicIvaRec float NULL,
    Liva_ImpIva money NULL DEFAULT 0,
    Liva_ImpIva2 money NULL DEFAULT 0,
    Liva_ImpIva3 money NULL DEFAULT 0,
    Liva_ImpIvaRec money NULL DEFAULT 0,
    Liva_Exento money NULL DEFAULT 0,
    Liva_Ret_IBtos money NULL DEFAULT 0,
    Liva_Ret_Perc money NULL DEFAULT 0,
    CONSTRAINT PK_libroivacompras PRIMARY KEY (cuenta, tc, sucursal, numero, letra)
)
GO

-- Suppliers' purchase conditions: five discount percentages per supplier and condition.
CREATE TABLE C_PROVEEDORES_CCOMPRA (
    IDPROVEEDOR varchar(15) NOT NULL,
    IDCOND_CPRA_VTA char(4) NOT NULL,
    PorDto1 float NULL DEFAULT 0,
    PorDto2 float NULL DEFAULT 0,
    PorDto3 float NULL DEFAULT 0,
    PorDto4 float NULL DEFAULT 0,
    PorDto5 float NULL DEFAULT 0,
    CONSTRAINT PK_C_PROVEEDORES_CCOMPRA PRIMARY KEY (IDPROVEEDOR, IDCOND_CPRA_VTA)
)
GO

-- Card instalment plans: number of instalments and surcharge percentage per card account.
CREATE TABLE TA_MONEDAS_BILLETE (
    CUENTA varchar(15) NOT NULL,
    DENOMINACION int NOT NULL,
    Recargo float NULL DEFAULT 0,
    CONSTRAINT PK_TA_MONEDAS_BILLETE PRIMARY KEY (CUENTA, DENOMINACION)
)
GO

-- Perceptions: rate in percent; CIVA_Excluir3 "1" leaves the ordinary computation out.
CREATE TABLE V_Ta_Percepcion (
    IdPercepcion char(4) NOT NULL CONSTRAINT PK_V_Ta_Percepcion PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    Percepcion float NULL DEFAULT 0,
    CIVA_Excluir3 varchar(50) NULL,
    MinimoNoImponible money NULL DEFAULT 0
)
GO

-- ---------------------------------------------------------------------------------------
-- Restricted views read by users who are not administrators.
-- Each hides the rows reserved to administrators: those whose description (Detalle for
-- entries) starts with "*". So a reader can tell the restricted view from its table.
-- ---------------------------------------------------------------------------------------

CREATE VIEW SS_MA_CUENTAS AS
SELECT * FROM MA_CUENTAS WHERE ISNULL(DESCRIPCION, '') NOT LIKE '*%'
GO
CREATE VIEW SS_V_TA_DEPOSITO AS
SELECT * FROM V_TA_DEPOSITO WHERE ISNULL(Descripcion, '') NOT LIKE '*%'
GO
CREATE VIEW SS_MV_ASIENTOS AS
SELECT * FROM MV_ASIENTOS WHERE ISNULL(Detalle, '') NOT LIKE '*%'
GO
CREATE VIEW SS_V_TA_FAMILIAS AS
SELECT * FROM v_ta_familias WHERE ISNULL(descripcion, '') NOT LIKE '*%'
GO
CREATE VIEW SS_V_TA_CAJAS AS
SELECT * FROM V_TA_Cajas WHERE ISNULL(Descripcion, '') NOT LIKE '*%'
GO
CREATE VIEW SS_AC_CUENTASDIARIO AS
SELECT * FROM AC_CUENTASDIARIO WHERE ISNULL(DESCRIPCION, '') NOT LIKE '*%'
GO
CREATE VIEW SS_AC_CUENTAS_DIARIO_CCOSTO AS
SELECT * FROM AC_CUENTASDIARIO_CCOSTO WHERE ISNULL(DESCRIPCION, '') NOT LIKE '*%'
GO

-- ---------------------------------------------------------------------------------------
-- Views the programs read
-- ---------------------------------------------------------------------------------------

-- Suppliers and customers: accounts with their details, by TIPOVISTA.
CREATE VIEW VT_PROVEEDORES AS
SELECT C.CODIGO, C.CodigoOpcional AS CODIGOOPCIONAL, C.DESCRIPCION AS RAZON_SOCIAL,
       C.DADA_DE_BAJA AS Dada_De_Baja, C.TITULO AS Titulo, C.TIPOVISTA AS TipoVista,
       D.IdLISTA AS idLista, D.NUMERO_DOCUMENTO, D.DOCUMENTO_TIPO, D.CALLE AS Calle,
       D.NUMERO AS Numero, D.LOCALIDAD AS Localidad, D.CPOSTAL AS CPostal,
       D.PROVINCIA AS Provincia, D.IVA AS Iva, D.CONTACTO, D.MAIL, D.FAX, D.TELEFONO,
       D.IDVENDEDOR
FROM MA_CUENTAS C LEFT JOIN MA_CUENTASADIC D ON D.CODIGO = C.CODIGO
WHERE C.TIPOVISTA = 'PR'
GO
CREATE VIEW VT_CLIENTES AS
SELECT C.CODIGO, C.CodigoOpcional AS CODIGOOPCIONAL, C.DESCRIPCION AS RAZON_SOCIAL,
       C.DADA_DE_BAJA AS Dada_De_Baja, C.TITULO AS Titulo, C.TIPOVISTA AS TipoVista,
       D.IdLISTA AS idLista, D.NUMERO_DOCUMENTO, D.DOCUMENTO_TIPO, D.CALLE AS Calle,
       D.NUMERO AS Numero, D.LOCALIDAD AS Localidad, D.CPOSTAL AS CPostal,
       D.PROVINCIA AS Provincia, D.IVA AS Iva, D.CONTACTO, D.MAIL, D.FAX, D.TELEFONO,
       D.IDVENDEDOR
FROM MA_CUENTAS C LEFT JOIN MA_CUENTASADIC D ON D.CODIGO = C.CODIGO
WHERE C.TIPOVISTA = 'CL'
GO

-- The article lookups read the master through this view.
CREATE VIEW VT_MA_ARTICULOS AS
SELECT * FROM V_MA_ARTICULOS
GO

-- One row per change of a supplier price: new articles, and changes that moved the price.
CREATE VIEW Vt_CambiosPreciosProv AS
SELECT H.ID, H.Transmision, H.FechaHora, H.IdArticulo AS IDArticulo, A.DESCRIPCION,
       A.CUENTAPROVEEDOR AS cuentaproveedor, A.CODIGOARTPROVEEDOR, H.Tipo,
       H.PrecioProvAnt, H.PrecioProv, A.FHULTIMOCOSTO AS FhUltimoCosto
FROM V_AV_AzeciosProvHis H LEFT JOIN V_MA_ARTICULOS A ON A.IDARTICULO = H.IdArticulo
WHERE H.Tipo = 'A' OR H.PrecioProv <> H.PrecioProvAnt
GO

-- List rows with the article columns the price calculation needs.
CREATE VIEW VT_MA_PRECIOS_ARTICULOS AS
SELECT P.*, A.Exento, A.Impuestos, A.FhDtoDesde, A.FhDtoHasta,
       A.Dto1, A.Dto2, A.Dto3, A.Dto4, A.Dto5, A.Dto6, A.Dto7, A.Dto8, A.Dto9,
       A.Rec1, A.Rec2, A.Rec3
FROM V_MA_PRECIOS P JOIN V_MA_ARTICULOS A ON A.IDARTICULO = P.IDARTICULO
GO

-- Articles with stock and the names of their codes (stock lookups).
CREATE VIEW STK_MA_ARTICULOS AS
SELECT A.*, S.IdDeposito AS Deposito, ISNULL(S.CantidadUD, 0) AS Stock,
       F.descripcion AS DescFamilia, R.descripcion AS DescRubro, R.descripcion AS DescMarca,
       P.RAZON_SOCIAL AS DescProveedor
FROM V_MA_ARTICULOS A
LEFT JOIN Stk_Stock_UDKG S ON S.IDArticulo = A.IDARTICULO
LEFT JOIN v_ta_familias F ON F.idfamilia = A.IDFAMILIA
LEFT JOIN v_ta_rubros R ON R.idrubro = A.IdRUBRO
LEFT JOIN VT_PROVEEDORES P ON P.CODIGO = A.CUENTAPROVEEDOR
GO

-- ---------------------------------------------------------------------------------------
-- Journal-entry rules: fiscal years, voucher books and types, subdiaries, summary-entry
-- controls, fixed assets and the subdiary report work table. Owned by the family's accounting
-- programs; Corvina reads them and writes only AUX_SUBDIARIOS (one user's rows at a time).
-- MV_ASIENTOS, MA_CUENTAS and MA_CUENTASADIC are defined above.
-- ---------------------------------------------------------------------------------------

-- One row per fiscal year; the date columns carry blanks in their names.
CREATE TABLE MV_EJERCICIOS (
    PERIODO int NOT NULL CONSTRAINT PK_MV_EJERCICIOS PRIMARY KEY,
    [Fecha DESDE] datetime NULL,
    [Fecha Hasta] datetime NULL,
    Cerrado bit NULL DEFAULT 0,
    Cancelacion bit NULL DEFAULT 0,
    Cierre bit NULL DEFAULT 0
)
GO

-- Voucher books: per voucher type, business unit and book number, the default branch and the
-- last number used of each letter of "ABCXEMR".
CREATE TABLE V_TA_CPTE (
    CODIGO char(4) NOT NULL,
    UNEGOCIO char(4) NOT NULL DEFAULT '',
    TALONARIO int NOT NULL,
    A_SUC_DEFAULT int NULL,
    A_ULTIMO_NRO int NULL,
    B_SUC_DEFAULT int NULL,
    B_ULTIMO_NRO int NULL,
    C_SUC_DEFAULT int NULL,
    C_ULTIMO_NRO int NULL,
    X_SUC_DEFAULT int NULL,
    X_ULTIMO_NRO int NULL,
    E_SUC_DEFAULT int NULL,
    E_ULTIMO_NRO int NULL,
    M_SUC_DEFAULT int NULL,
    M_ULTIMO_NRO int NULL,
    R_SUC_DEFAULT int NULL,
    R_ULTIMO_NRO int NULL,
    CONSTRAINT PK_V_TA_CPTE PRIMARY KEY (CODIGO, UNEGOCIO, TALONARIO)
)
GO

-- Voucher types: the letters they are issued with, whether a duplicate moves on to the next
-- number (ModificaNumeracion "FALSO"/"FALSE"/"0"), and each letter's numbering.
CREATE TABLE TA_COMPROBANTES (
    CODIGO char(4) NOT NULL CONSTRAINT PK_TA_COMPROBANTES PRIMARY KEY,
    DESCRIPCION varchar(50) NULL,
    Letras varchar(7) NULL,
    ModificaNumeracion varchar(10) NULL,
    A_ULTIMO_NRO int NULL,
    A_NRO_DESDE int NULL,
    A_NRO_HASTA int NULL,
    B_ULTIMO_NRO int NULL,
    B_NRO_DESDE int NULL,
    B_NRO_HASTA int NULL,
    C_ULTIMO_NRO int NULL,
    C_NRO_DESDE int NULL,
    C_NRO_HASTA int NULL,
    X_ULTIMO_NRO int NULL,
    X_NRO_DESDE int NULL,
    X_NRO_HASTA int NULL,
    E_ULTIMO_NRO int NULL,
    E_NRO_DESDE int NULL,
    E_NRO_HASTA int NULL,
    M_ULTIMO_NRO int NULL,
    M_NRO_DESDE int NULL,
    M_NRO_HASTA int NULL,
    R_ULTIMO_NRO int NULL,
    R_NRO_DESDE int NULL,
    R_NRO_HASTA int NULL
)
GO

-- The voucher types recorded in each subdiary (register type of MV_ASIENTOS.TIPO_REG).
CREATE TABLE MA_SUBDIARIOSCOMPROBANTES (
    SUBDIARIO varchar(3) NOT NULL,
    TC char(4) NOT NULL,
    CONSTRAINT PK_MA_SUBDIARIOSCOMPROBANTES PRIMARY KEY (SUBDIARIO, TC)
)
GO

-- One row per summary entry of a subdiary: the dates it covers and whether it was reversed.
CREATE TABLE MV_CONTROL_AS_RES (
    SUBDIARIO varchar(3) NOT NULL,
    PERIODO int NOT NULL,
    ID int NOT NULL,
    Fecha_Desde datetime NULL,
    Fecha_Hasta datetime NULL,
    Anulado bit NULL DEFAULT 0,
    CONSTRAINT PK_MV_CONTROL_AS_RES PRIMARY KEY (SUBDIARIO, PERIODO, ID)
)
GO

-- Fixed assets (numeric codes) and the numbered changes of each.
CREATE TABLE MA_BIENES (
    CODIGO int NOT NULL CONSTRAINT PK_MA_BIENES PRIMARY KEY,
    DESCRIPCION varchar(150) NULL,
    CUENTA varchar(15) NULL
)
GO

CREATE TABLE MA_BIENES_novedades (
    CODIGO int NOT NULL,
    ID int NOT NULL,
    Fecha datetime NULL,
    Detalle varchar(255) NULL,
    CONSTRAINT PK_MA_BIENES_novedades PRIMARY KEY (CODIGO, ID)
)
GO

-- Work table of the subdiary report: debit and credit lines of each entry side by side, one
-- set of rows per application user. Fecha is text: it receives two text forms of the date.
CREATE TABLE AUX_SUBDIARIOS (
    Usuario varchar(50) NOT NULL,
    Periodo int NULL,
    Mes_Operativo int NULL,
    [numero asiento] int NULL,
    Fecha varchar(20) NULL,
    TC char(4) NULL,
    Sucursal varchar(10) NULL,
    Numero varchar(20) NULL,
    Letra char(1) NULL,
    CabImporte money NULL,
    cuenta_D varchar(15) NULL,
    descripcion_D varchar(150) NULL,
    importe_D money NULL,
    cuenta_H varchar(15) NULL,
    descripcion_H varchar(150) NULL,
    importe_H money NULL,
    Concepto varchar(255) NULL
)
GO
