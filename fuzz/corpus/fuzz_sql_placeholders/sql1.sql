select * from t where a=:nom -- :commentaire
 and b='x:y' /* :z */ and "q:r"=[s:t] and `u:v`=:nom