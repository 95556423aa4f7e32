Select [A] as X, 'Hoja1' as R
 from [Hoja1$]  WHERE A > 0
UNION 
Select [A] as X, 'Lista 1' as R
 from [Lista 1$]