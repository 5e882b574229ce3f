#!/usr/bin/env python3
"""Writes the reference data that the program ships (data/reference/) from the lists typed in
scripts/reference-data/, in the transfer format of the table tools: one JSON object per line,
Windows-1252 without byte-order mark, CR LF, a character that Windows-1252 lacks as a JSON escape.

    scripts/make-reference-data.py            write the files
    scripts/make-reference-data.py --check D  also compare the chart with the public lists of D
                                              (tab-separated: number, level, title), printing the
                                              accounts whose number or title they lack
"""

import argparse
import base64
import json
import pathlib
import re
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
LISTS = ROOT / "scripts" / "reference-data"
OUT = ROOT / "data" / "reference"

# The longest official number of the generic base types (7 only on base type 20).
TAILLE_COMPTE_OFFICIEL = 6

# Normal credit balance: capital, income, amortisation and depreciation, most third-party debts.
CREDIT_PREFIXES = ("1", "7", "28", "29", "39", "49", "59", "40", "419", "42", "43", "44", "45", "487")
DEBIT_EXCEPTIONS = ("409", "425", "4456", "441", "119", "129")
# Accounts that only accrual accounting uses: stocks, receivables and payables, accruals,
# amortisation and depreciation and their charges and reversals.
ACCRUAL_ONLY_PREFIXES = ("28", "29", "3", "40", "41", "48", "49", "59", "603", "68", "71", "78")
SALARY_PREFIXES = ("42", "43", "631", "633", "64")
LOAN_PREFIXES = ("16", "661")
# Donations and dues give tax receipts and are followed per member.
CERFA_PREFIXES = ("7541", "7542", "7543", "756")
NOMINATIVE_PREFIXES = CERFA_PREFIXES + ("411",)


def starts(number, prefixes):
    return number.startswith(prefixes)


def read_list(name):
    rows = []
    path = LISTS / name
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 2 or not fields[1].strip():
            sys.exit(f"{path}:{number}: number, tab, title expected")
        rows.append((fields[0], fields[1].strip()))
    return rows


def ansi_json_line(row):
    """The row as the table export writes it."""
    text = json.dumps(row, ensure_ascii=False, separators=(",", ":"))
    out = bytearray()
    for character in text:
        try:
            out += character.encode("cp1252")
        except UnicodeEncodeError:
            for unit in range(0, len(character.encode("utf-16-le")), 2):
                code = int.from_bytes(character.encode("utf-16-le")[unit:unit + 2], "little")
                out += f"\\u{code:04x}".encode("ascii")
    return bytes(out) + b"\r\n"


def write_table(name, rows):
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / f"{name}.json").write_bytes(b"".join(ansi_json_line(row) for row in rows))


def plan_officiel():
    accounts = read_list("plan-officiel.tsv")
    numbers = [number for number, _ in accounts]
    for number, _ in accounts:
        if not re.fullmatch(r"[1-8][0-9]*", number) or len(number) > TAILLE_COMPTE_OFFICIEL:
            sys.exit(f"account {number}: 1 to {TAILLE_COMPTE_OFFICIEL} digits of classes 1 to 8 expected")
        if numbers.count(number) > 1:
            sys.exit(f"account {number} given twice")
        if len(number) > 1 and number[:-1] not in numbers:
            sys.exit(f"account {number}: its parent {number[:-1]} is missing")
    titles = dict(accounts)
    children = {}
    for number in numbers:
        children.setdefault(number[:-1], []).append(number)
    # Ordre: pre-order number of a tree whose siblings are sorted by number; Niveau: depth from 1.
    ordered = []

    def walk(parent, level):
        for number in sorted(children.get(parent, [])):
            ordered.append((number, level))
            walk(number, level + 1)

    walk("", 1)
    rows = []
    for ordre, (number, level) in enumerate(ordered, 1):
        credit = starts(number, CREDIT_PREFIXES) and not starts(number, DEBIT_EXCEPTIONS)
        rows.append({
            "ID": ordre,
            "IdTypeBase": 0,
            "Numero": number,
            "Intitule": titles[number],
            "Mutualisation": 0,
            "Nominatif": int(starts(number, NOMINATIVE_PREFIXES)),
            "Cerfa": int(starts(number, CERFA_PREFIXES)),
            "CerfaRegulier": 0,
            "Paiement": int(not starts(number, ACCRUAL_ONLY_PREFIXES)),
            "Engagement": 1,
            "CompteTerminal": int(number not in children),
            "credit": int(credit),
            "Immo": int(number.startswith("2")),
            "Salaire": int(starts(number, SALARY_PREFIXES)),
            "Emprunt": int(starts(number, LOAN_PREFIXES)),
            "ComptePere": number[:-1],
            "Ordre": ordre,
            "Niveau": level,
            "Journal": "",
            "IdSoldeCreditPlus": "",
            "IdSoldeCreditMoins": "",
            "IdSoldeDebitPlus": "",
            "IdSoldeDebitMoins": "",
        })
    write_table("PlanOfficielComplet", rows)
    return accounts


def devises():
    rows = []
    for ordre, (code, rest) in enumerate(read_list("devises.tsv"), 1):
        fields = rest.split("|")
        if len(fields) != 4 or not re.fullmatch(r"[A-Z]{3}", code):
            sys.exit(f"currency {code}: code, tab, country|name|number|minor unit expected")
        rows.append({
            "ID": ordre,
            "Pays": fields[0],
            "CurrencyName": fields[1],
            "AlphabeticCode": code,
            "NumericCode": int(fields[2]),
            "MinorUnit": int(fields[3]),
            "Fund": 0,
        })
    write_table("Devise", rows)


def constantes():
    rows = []
    names = set()
    for ordre, (serie, rest) in enumerate(read_list("constantes.tsv"), 1):
        fields = rest.split("|")
        if len(fields) != 4 or not serie.isdigit() or not fields[0] or not fields[3]:
            sys.exit(f"constant of series {serie}: series, tab, name|value|string value|text expected")
        if fields[0].lower() in names or len(fields[0]) > 20:
            sys.exit(f"constant {fields[0]}: a name of at most 20 characters, used once")
        names.add(fields[0].lower())
        rows.append({
            "ID": ordre,
            "Constante": fields[0],
            "Serie": int(serie),
            "Texte": fields[3],
            "Valeur": int(fields[1]),
            "Valeurst": fields[2],
            "TypeSerie": 0,  # tsc_Constante
        })
    write_table("Constante", rows)


def parametres(extra):
    rows = []
    settings = []
    for ecran, rest in read_list("parametres.tsv"):
        fields = rest.split("|")
        if len(fields) != 2 or not fields[0]:
            sys.exit(f"setting of screen {ecran}: screen, tab, object|value expected")
        settings.append((ecran, fields[0], fields[1], 0))
    for ordre, (ecran, objet, valeur, type_base) in enumerate(settings + extra, 1):
        fields = (objet, valeur)
        rows.append({
            "ID": ordre,
            "IdTypeBase": type_base,
            "NomEcran": ecran,
            "NomObjet": fields[0],
            "NomPropriete": None,
            # A variant column holds a JSON document: here a JSON string.
            "Valeur": json.dumps(fields[1].replace("\\n", "\r\n"), ensure_ascii=False),
        })
    write_table("Parametre", rows)


def mots_clefs(accounts):
    numbers = {number for number, _ in accounts}
    mots, couples, liens = {}, {}, []
    for number, rest in read_list("mots-clefs.tsv"):
        pair = rest.split("|")
        if len(pair) != 2 or not all(pair) or number not in numbers:
            sys.exit(f"keyword of {number}: an account of the chart, tab, word|word expected")
        ids = tuple(mots.setdefault(mot, len(mots) + 1) for mot in pair)
        lien = (number, couples.setdefault(ids, len(couples) + 1))
        if lien in liens:
            sys.exit(f"keyword of {number} given twice")
        liens.append(lien)
    write_table("Mots", [{"ID": i, "Mot": mot, "MotTri": sort_key(mot)} for mot, i in mots.items()])
    write_table("CoupleMot", [{"ID": i, "IdMot1": a, "IdMot2": b} for (a, b), i in couples.items()])
    write_table("LienMot", [{"ID": i, "NumeroPlanOfficiel": number, "IdTypeBase": 0, "IdCoupleMot": couple}
                            for i, (number, couple) in enumerate(liens, 1)])


def read_tsv(name):
    """The lines of a list as lists of fields (comments and blank lines left out)."""
    path = LISTS / name
    lines = []
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            lines.append(line.split("\t"))
    return path, lines


def blocks(name):
    """The blocks of a list: "[head<TAB>…]" then the lines of the block."""
    path, lines = read_tsv(name)
    out = []
    for fields in lines:
        if fields[0].startswith("["):
            head = "\t".join(fields)
            if not head.endswith("]"):
                sys.exit(f"{path}: {head}: a block head ends with ]")
            out.append((head[1:-1].split("\t"), []))
        elif not out:
            sys.exit(f"{path}: a line before the first block")
        else:
            out[-1][1].append(fields)
    return out


def flag(text):
    if text not in ("0", "1"):
        sys.exit(f"flag {text!r}: 0 or 1 expected")
    return int(text)


def types_base():
    path, lines = read_tsv("types-base.tsv")
    header = lines[0]
    rows = []
    for fields in lines[1:]:
        fields += [""] * (len(header) - len(fields))
        row = dict(zip(header, fields))
        rows.append({
            "ID": int(row["ID"]),
            "Nom": row["Nom"],
            "Directorie": row["Directorie"],
            "Creable": flag(row["Creable"]),
            "Ouvrable": flag(row["Ouvrable"]),
            "IsTypePlanAssoc": flag(row["IsTypePlanAssoc"]),
            "UtiliseToutChampTerminauxPO": flag(row["UtiliseToutChampTerminauxPO"]),
            "AutoriserCompteNonOfficiel": flag(row["AutoriserCompteNonOfficiel"]),
            "CheminExportDocument": row["CheminExportDocument"],
        })
    if not rows:
        sys.exit(f"{path}: no base type")
    write_table("TypeBase", rows)
    return [row["ID"] for row in rows]


def terminal_accounts(accounts, prefixes, where):
    """The terminal accounts of the chart under the prefixes, each of which must be an account."""
    numbers = [number for number, _ in accounts]
    found = []
    for prefix in prefixes:
        if prefix not in numbers:
            sys.exit(f"{where}: {prefix} is not an account of the chart")
        found += [n for n in numbers if n.startswith(prefix) and not any(
            o != n and o.startswith(n) for o in numbers)]
    return sorted(set(found))


def plan_interne(accounts, types):
    path, lines = read_tsv("plan-interne.tsv")
    internes = []
    for fields in lines:
        if len(fields) != 3 or not re.fullmatch(r"[0-9]+", fields[0]):
            sys.exit(f"{path}: {fields}: number, title, official prefixes expected")
        internes.append((fields[0], fields[1], fields[2].split()))
    numbers = [number for number, _, _ in internes]
    rows, liens, linked = [], [], {}
    for ordre, (number, title, prefixes) in enumerate(sorted(internes), 1):
        parent = number[:-1]
        if parent and parent not in numbers:
            sys.exit(f"internal account {number}: its parent {parent} is missing")
        terminal = not any(o != number and o.startswith(number) for o in numbers)
        if terminal != bool(prefixes):
            sys.exit(f"internal account {number}: a terminal account, and only one, gathers official accounts")
        rows.append({
            "ID": ordre,
            "IdTypeBase": 0,
            "Numero": number,
            "Intitule": title,
            "Credit": int(number[0] == "7" or number.startswith("87")),
            "ComptePere": parent,
            "CompteTerminal": int(terminal),
            "Ordre": ordre,
            "Niveau": len(number),
            "Comptable": 1,
        })
        for officiel in terminal_accounts(accounts, prefixes, f"internal account {number}"):
            if officiel in linked:
                sys.exit(f"official account {officiel} gathered by {linked[officiel]} and {number}")
            linked[officiel] = number
            for type_base in types:
                liens.append({"ID": len(liens) + 1, "NumeroPlanInterne": number,
                              "NumeroPlanOfficiel": officiel, "IdTypeBase": type_base})
    write_table("PlanInterne", rows)
    write_table("LienCompteInterne", liens)


def plan_lucratif(accounts, types):
    """The chart of profit-making activities; answers the setting of their accounts."""
    path, lines = read_tsv("plan-lucratif.tsv")
    if not lines or not re.fullmatch(r"[0-9]{4}", lines[0][0]):
        sys.exit(f"{path}: the year of the chart first")
    exercice = int(lines[0][0])
    rows, comptes = [], []
    for fields in lines[1:]:
        if len(fields) != 3 or not re.fullmatch(r"[A-Z]", fields[0]):
            sys.exit(f"{path}: {fields}: a capital letter, title, official prefixes expected")
        terminal_accounts(accounts, fields[2].split(), f"activity {fields[0]}")
        comptes.append(fields[0] + "=" + ";".join(fields[2].split()))
        for type_base in types:
            rows.append({"ID": len(rows) + 1, "Exercice": exercice, "IdTypeBase": type_base,
                         "Numero": fields[0], "Intitule": fields[1]})
    write_table("PlanLucratif", rows)
    return [("Lucratif", "Comptes", "\\n".join(comptes), type_base) for type_base in types]


def table_format():
    """The field labels; answers the ID of each "table.field"."""
    rows, ids = [], {}
    for head, lines in blocks("champs.tsv"):
        table = head[0]
        for fields in lines:
            if len(fields) not in (2, 3) or not fields[0] or not fields[1]:
                sys.exit(f"field of {table}: {fields}: field, label, flags expected")
            flags = fields[2] if len(fields) == 3 else ""
            if set(flags) - set("RNC"):
                sys.exit(f"field {table}.{fields[0]}: flags among R, N, C expected")
            key = f"{table}.{fields[0]}".lower()
            if key in ids:
                sys.exit(f"field {table}.{fields[0]} given twice")
            ids[key] = len(rows) + 1
            rows.append({
                "ID": len(rows) + 1,
                "NomTable": table,
                "FieldName": fields[0],
                "DisplayLabel": fields[1],
                "Required": int("R" in flags),
                "Comptable": int("C" in flags),
                "InformationNominative": int("N" in flags),
                "AAfficher": 1,
            })
    write_table("TableFormat", rows)
    return ids, {f"{r['NomTable']}.{r['FieldName']}".lower(): r["DisplayLabel"] for r in rows}


def categories(name, table):
    path, lines = read_tsv(name)
    rows = []
    for fields in lines:
        if len(fields) != 3 or int(fields[0]) != len(rows) + 1:
            sys.exit(f"{path}: {fields}: ID (from 1), name, description expected")
        rows.append({"ID": int(fields[0]), "Nom": fields[1], "Description": fields[2]})
    write_table(table, rows)
    return len(rows)


def rgpd(formats, labels):
    cnil = categories("rgpd-categories-cnil.tsv", "RGPDCategorieCNIL")
    r90 = categories("rgpd-categories-r90.tsv", "RGPDCategorieR90")
    categorie_rows, donnees, ids = [], [], {}
    for head, lines in blocks("rgpd-donnees.tsv"):
        if len(head) != 2 or not head[1].isdigit():
            sys.exit(f"GDPR table {head}: table, tab, retention in days expected")
        categorie_rows.append({"ID": len(categorie_rows) + 1, "Nom": head[0], "DureeConservation": int(head[1])})
        for fields in lines:
            key = f"{head[0]}.{fields[0]}".lower()
            if len(fields) != 6 or key not in formats or set(fields[3]) - set("NSO"):
                sys.exit(f"GDPR item {key}: a field of champs.tsv, purpose, origin, flags, two categories")
            if not 1 <= int(fields[4]) <= cnil or not 1 <= int(fields[5]) <= r90:
                sys.exit(f"GDPR item {key}: unknown category")
            ids[key] = len(donnees) + 1
            donnees.append({
                "ID": len(donnees) + 1,
                "IDRGPDCategorieDonnee": len(categorie_rows),
                "NomChamp": fields[0],
                "NomChampAffichage": labels[key],
                "Finalite": fields[1],
                "Origine": fields[2],
                "IsNominative": int("N" in fields[3]),
                "IsSensible": int("S" in fields[3]),
                "IsObligatoire": int("O" in fields[3]),
                "IdRGPDCategorieR90": int(fields[5]),
                "IdRGPDCategorieCnil": int(fields[4]),
                "IdTableFormat": formats[key],
                "IsPersonnalise": 0,
                "TypeChamp": 0,  # ftc_Natif
            })
    write_table("RGPDCategorieDonnee", categorie_rows)
    write_table("RGPDDonneeBP", donnees)
    columns = ("Finalite", "CatPersonneConcerne", "DureeConservation", "CatDestInterne", "CatDestExterne",
               "CatDestSousTraitant", "TransfertHorsUE", "ControleAcces", "MesureTracabilite",
               "MesureProtection", "SauvegardeDonnees", "ChiffrementDonnees", "ControleSousTraitant",
               "MesureSecuAutre", "Commentaire")
    traitements, liens = [], []
    for head, lines in blocks("rgpd-traitements.tsv"):
        row = {"ID": len(traitements) + 1, "NomTraitement": head[0], "NomLogiciel": "ArDeLa"}
        row.update({column: "" for column in columns})
        for fields in lines:
            if len(fields) != 2 or (fields[0] not in columns and fields[0] != "Donnees"):
                sys.exit(f"processing {head[0]}: {fields[0]}: a column of the register expected")
            if fields[0] == "Donnees":
                for key in fields[1].lower().split():
                    if key not in ids:
                        sys.exit(f"processing {head[0]}: {key} is no GDPR item")
                    liens.append({"ID": len(liens) + 1, "IdRGPDTraitement": row["ID"], "IdRGPDDonnee": ids[key]})
            else:
                row[fields[0]] = fields[1]
        if not row["Finalite"]:
            sys.exit(f"processing {head[0]}: its purpose is missing")
        traitements.append(row)
    write_table("RGPDTraitementBP", traitements)
    write_table("RGPDTraitementDonnee", liens)


# The mark that starts a blob in the transfer format, before its Base64.
BLOB_MARK = "\ufff0"
IMAGE_REPORT = 41
IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_OPEN = 44, 43


def etats():
    """The report store: one row per folder, then the reports, each file in its blob."""
    rows = []
    folders = {}

    def row(name, parent, is_file, kind=0, accounting=False, description="", content=b"", changed=""):
        rows.append({
            "ID": len(rows) + 1,
            "IdPere": parent,
            "Nom": name,
            "ImageIndex": IMAGE_REPORT if is_file else IMAGE_FOLDER_CLOSED,
            "ImageSelectedIndex": IMAGE_REPORT if is_file else IMAGE_FOLDER_OPEN,
            "IsComptable": int(accounting),
            "Defaut": kind,
            "Desactive": 0,
            "Descriptif": description,
            "Filtrage": "",
            "ArchiveFiscale": 0,
            "Fichier": BLOB_MARK + base64.b64encode(content).decode("ascii") if content else "",
            "IsFichier": int(is_file),
            "IsFichierInit": int(bool(content)),
            "TypeBase": "0",
        })
        if changed:
            rows[-1]["DateDerniereModifFichier"] = changed
        return len(rows)

    path = LISTS / "etats.tsv"
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 6 or not fields[2].isdigit() or not re.fullmatch(r"\d{4}-\d{2}-\d{2}", fields[5]):
            sys.exit(f"{path}:{number}: file, name, kind, accounting, description, date expected")
        source, name, kind, accounting, description, changed = fields
        parent = 0
        parts = name.split("\\")
        for depth in range(1, len(parts)):
            folder = "\\".join(parts[:depth]) + "\\"
            if folder not in folders:
                folders[folder] = row(folder, parent, False)
            parent = folders[folder]
        row(name, parent, True, int(kind), accounting == "1", description,
            (LISTS / "etats" / source).read_bytes(), changed + "T00:00:00")
    write_table("Etats", rows)


def fichiers_texte():
    """The text files of every base type: the catalogue of the exportable tables, what the FEC
    export reads and the envelope, label and paper formats."""
    content = (LISTS / "info-table.ini").read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    formats = [(path.name, path.read_text(encoding="utf-8").replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1252"))
               for path in sorted((LISTS / "formats").glob("*.ini"))]
    files = [("InfoTable.ini", content)] + fec() + formats
    write_table("FichierTexteBP", [{
        "ID": i,
        "nomfichier": name,
        "memo": BLOB_MARK + base64.b64encode(data).decode("ascii"),
        "vformat": 5,
        "size": len(data),
        "IdTypeBase": 0,
    } for i, (name, data) in enumerate(files, 1)])


def fec():
    """What the legal export of entries reads: its layout, the allowed account roots (the two- and
    three-digit accounts of the chart) and its three named queries; the other named queries go
    with them."""
    accounts = read_list("plan-officiel.tsv")
    roots = [number for number, _ in accounts if len(number) in (2, 3)]
    allowed = "\r\n".join(["Plan comptable des associations (règlement ANC 2018-06)"] + roots) + "\r\n"
    layout = (LISTS / "fec" / "TableFormatFec.csv").read_bytes().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    texts = [("TableFormatFec.csv", layout), ("ListeCompteAutoriseFEC.txt", allowed.encode("cp1252"))]
    paths = sorted((LISTS / "fec").glob("*.sql")) + sorted((LISTS / "requetes").glob("*.sql"))
    queries = [{"ID": i, "Nom": path.stem, "Requette": path.read_text(encoding="utf-8")}
               for i, path in enumerate(paths, 1)]
    write_table("RequetteSQL", queries)
    return texts


def sort_key(word):
    """Upper case without accents, the order of the keyword lists."""
    plain = "".join(c for c in unicodedata.normalize("NFD", word) if unicodedata.category(c) != "Mn")
    return plain.upper()


def simplified(title):
    title = title.replace("\u2019", "'").replace("\u2026", "...").lower()
    title = "".join(c for c in unicodedata.normalize("NFD", title) if unicodedata.category(c) != "Mn")
    return re.sub(r"\W+", " ", title).strip()


def check(accounts, folder):
    known = {}
    for path in sorted(pathlib.Path(folder).glob("*.tsv")):
        for line in path.read_text(encoding="utf-8").splitlines():
            fields = line.split("\t")
            if len(fields) >= 3:
                known.setdefault(fields[0], set()).add(simplified(fields[2]))
    for number, title in accounts:
        if number not in known:
            print(f"{number}\tabsent from the lists\t{title}")
        elif simplified(title) not in known[number]:
            print(f"{number}\tother title in the lists\t{title}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", metavar="FOLDER")
    args = parser.parse_args()
    accounts = plan_officiel()
    devises()
    constantes()
    types = types_base()
    plan_interne(accounts, types)
    parametres(plan_lucratif(accounts, types))
    formats, labels = table_format()
    rgpd(formats, labels)
    mots_clefs(accounts)
    etats()
    fichiers_texte()
    if args.check:
        check(accounts, args.check)


if __name__ == "__main__":
    main()
