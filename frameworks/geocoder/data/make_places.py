#!/usr/bin/env python3
"""Writes places.tsv, the compact city table of the parser and the offline geocoder, from Debian's geonames data.

Needs the packages libgeonames0 (the city records) and libgeonames-common (the
translated names, of which the Latin-script ones of a few European languages are
kept as other names: endonyms, exonyms and former names such as Danzig).
Columns: name, state, country code, latitude, longitude, population, other names
separated by ';'. Only cities of at least 20,000 inhabitants are kept.
"""
import ctypes
import gettext
import sys
import unicodedata

MIN_POPULATION = 20000
LANGUAGES = ["de", "fr", "it", "es", "pl", "nl", "pt", "cs", "sv", "da", "hu"]
LOCALE_DIR = "/usr/share/locale"

geonames = ctypes.CDLL("libgeonames.so.0")
glib = ctypes.CDLL("libglib-2.0.so.0")
geonames.geonames_get_city.restype = ctypes.c_void_p
geonames.geonames_get_city.argtypes = [ctypes.c_int]
geonames.geonames_city_free.argtypes = [ctypes.c_void_p]
glib.g_variant_get_child_value.restype = ctypes.c_void_p
glib.g_variant_get_child_value.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
glib.g_variant_get_string.restype = ctypes.c_char_p
glib.g_variant_get_string.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
glib.g_variant_get_uint32.restype = ctypes.c_uint32
glib.g_variant_get_uint32.argtypes = [ctypes.c_void_p]
glib.g_variant_get_double.restype = ctypes.c_double
glib.g_variant_get_double.argtypes = [ctypes.c_void_p]
glib.g_variant_unref.argtypes = [ctypes.c_void_p]


def child(record, index, getter):
    value = glib.g_variant_get_child_value(record, index)
    result = getter(value)
    glib.g_variant_unref(value)
    return result


def text(value):
    return glib.g_variant_get_string(value, None).decode("utf-8")


def fold(name):
    decomposed = unicodedata.normalize("NFD", name)
    return "".join(c for c in decomposed if not unicodedata.combining(c)).casefold()


def latin(name):
    return all(not c.isalpha() or "LATIN" in unicodedata.name(c, "") for c in name)


def catalogs():
    result = []
    for language in LANGUAGES:
        path = f"{LOCALE_DIR}/{language}/LC_MESSAGES/geonames.mo"
        try:
            with open(path, "rb") as mo:
                result.append(gettext.GNUTranslations(mo)._catalog)
        except OSError:
            print(f"missing {path}", file=sys.stderr)
    return result


def main():
    translations = catalogs()
    rows = []
    for index in range(geonames.geonames_get_n_cities()):
        record = geonames.geonames_get_city(index)
        ident = child(record, 0, text)
        name = child(record, 1, text)
        state = child(record, 3, text)
        code = child(record, 4, text)
        population = child(record, 7, glib.g_variant_get_uint32)
        latitude = child(record, 8, glib.g_variant_get_double)
        longitude = child(record, 9, glib.g_variant_get_double)
        geonames.geonames_city_free(record)
        if population < MIN_POPULATION:
            continue
        others = []
        for catalog in translations:
            other = catalog.get(ident)
            if not other or not latin(other) or "\t" in other or ";" in other:
                continue
            if fold(other) != fold(name) and all(fold(other) != fold(o) for o in others):
                others.append(other)
        rows.append((name, state, code, f"{latitude:.4f}", f"{longitude:.4f}", str(population), ";".join(others)))
    rows.sort(key=lambda row: (row[2], row[0]))
    out = sys.stdout
    out.write("# name\tstate\tcountry code\tlatitude\tlongitude\tpopulation\tother names\n")
    out.write("# made by make_places.py from the geonames data of Debian's libgeonames0 and libgeonames-common (CC BY 4.0, GeoNames)\n")
    for row in rows:
        out.write("\t".join(row) + "\n")


main()
