/*
 * Builds the record dialog's two pick lists from constant tables of German names. Each public
 * function turns its table into a QStringList once, on its first call, and afterwards hands out a
 * reference to that same list, so every caller shares one copy. Each item gets a trailing tab, the
 * form in which picked values are stored, so a picked item matches the values already held in
 * existing data.
 */
#include "StudentChoices.h"

namespace {

// The countries in the order the record dialog lists them.
const char *const kCountries[] = {
    "Afghanistan", "Ägypten", "Aland", "Albanien", "Algerien", "Amerikanische Jungferninseln", "Amerikanisch-Samoa",
    "Andorra", "Angola", "Anguilla", "Antarktis", "Antigua und Barbuda", "Äquatorialguinea, Republik", "Argentinien",
    "Armenien", "Aruba", "Ascension", "Aserbaidschan", "Äthiopien", "Australien", "Bahamas", "Bahrain", "Bangladesch",
    "Barbados", "Belgien", "Belize", "Benin", "Bermuda", "Bhutan", "Bolivien", "Bosnien und Herzegowina", "Botswana",
    "Bouvetinsel", "Brasilien", "Britische Jungferninseln", "Britisches Territorium im Indischen Ozean", "Brunei",
    "Bulgarien", "Burkina Faso", "Burundi", "Chile", "China, Volksrepublik", "Cookinseln", "Costa Rica",
    "Cote d'Ivoire", "Dänemark", "Deutschland", "Die Kronkolonie St. Helena und Nebengebiete", "Diego Garcia",
    "Dominica", "Dominikanische Republik", "Dschibuti", "Ecuador", "El Salvador", "Eritrea", "Estland",
    "Europäische Union", "Falklandinseln", "Färöer", "Fidschi", "Finnland", "Frankreich",
    "Französische Süd- und Antarktisgebiete", "Französisch-Guayana", "Französisch-Polynesien", "Gabun", "Gambia",
    "Georgien", "Ghana, Republik", "Gibraltar", "Grenada", "Griechenland", "Grönland", "Guadeloupe", "Guam",
    "Guatemala", "Guernsey, Vogtei", "Guinea, Republik", "Guinea-Bissau, Republik", "Guyana", "Haiti",
    "Heard und McDonaldinseln", "Honduras", "Hongkong", "Indien", "Indonesien", "Insel Man", "Irak", "Iran",
    "Irland, Republik", "Island", "Israel", "Italien", "Jamaika", "Japan", "Jemen", "Jersey", "Jordanien",
    "Kaimaninseln", "Kambodscha", "Kamerun", "Kanada", "Kanarische Inseln", "Kap Verde, Republik", "Kasachstan",
    "Katar", "Kenia", "Kirgisistan", "Kiribati", "Kokosinseln", "Kolumbien", "Komoren",
    "Kongo, Demokratische Republik", "Kongo, Republik", "Korea, Demokratische Volkrepublik", "Korea, Republik",
    "Kroatien", "Kuba", "Kuwait", "Laos", "Lesotho", "Lettland", "Libanon", "Liberia, Republik", "Libyen",
    "Liechtenstein, Fürstentum", "Litauen", "Luxemburg", "Macao", "Madagaskar, Republik", "Malawi, Republik",
    "Malaysia", "Malediven", "Mali, Republik", "Malta", "Marokko", "Marshallinseln", "Martinique", "Mauretanien",
    "Mauritius, Republik", "Mayotte", "Mazedonien", "Mexiko", "Mikronesien, Föderierte Staaten von", "Moldawien",
    "Monaco", "Mongolei", "Montenegro", "Montserrat", "Mosambik", "Myanmar", "Namibia, Republik", "Nauru", "Nepal",
    "Neukaledonien", "Neuseeland", "Neutrale Zone", "Nicaragua", "Niederlande", "Niederländische Antillen", "Niger",
    "Nigeria", "Niue", "Nördliche Marianen", "Norfolkinsel", "Norwegen", "Oman", "Österreich", "Pakistan",
    "Palästinensische Autonomiegebiete", "Palau", "Panama", "Papua-Neuguinea", "Paraguay", "Peru", "Philippinen",
    "Pitcairninseln", "Polen", "Portugal", "Puerto Rico", "Réunion", "Ruanda, Republik", "Rumänien",
    "Russische Föderation", "Salomonen", "Sambia, Republik", "Samoa", "San Marino", "São Tomé und Príncipe",
    "Saudi-Arabien, Königreich", "Schweden", "Schweiz", "Senegal", "Serbien und Montenegro",
    "Seychellen, Republik der", "Sierra Leone, Republik", "Simbabwe, Republik", "Singapur", "Slowakei", "Slowenien",
    "Somalia, Demokratische Republik", "Spanien", "Sri Lanka", "St. Kitts und Nevis", "St. Lucia",
    "St. Pierre und Miquelon", "St. Vincent und die Grenadinen (GB)", "Südafrika, Republik", "Sudan",
    "Südgeorgien und die Südlichen Sandwichinseln", "Suriname", "Svalbard und Jan Mayen", "Swasiland", "Syrien",
    "Tadschikistan", "Taiwan", "Tansania, Vereinigte Republik", "Thailand", "Timor-Leste, Demokratische Republik",
    "Togo, Republik", "Tokelau", "Tonga", "Trinidad und Tobago", "Tristan da Cunha", "Tschad, Republik",
    "Tschechische Republik", "Tunesien", "Türkei", "Turkmenistan", "Turks- und Caicosinseln", "Tuvalu",
    "Uganda, Republik", "Ukraine", "Ungarn", "Union der Sozialistischen Sowjetrepubliken", "Uruguay", "Usbekistan",
    "Vanuatu", "Vatikanstadt", "Venezuela", "Vereinigte Arabische Emirate", "Vereinigte Staaten von Amerika",
    "Vereinigtes Königreich von Großbritannien und Nordirland", "Vietnam", "Wallis und Futuna", "Weihnachtsinsel",
    "Weißrussland", "Westsahara", "Zentralafrikanische Republik", "Zypern, Republik",
};

// The languages; two of them are listed twice.
const char *const kLanguages[] = {
    "Abchasisch", "Afar", "Afrikaans", "Albanisch", "Amharisch", "Arabisch", "Armenisch", "Aserbaidschanisch",
    "Assamesisch", "Aymara", "Baschkirisch", "Baskisch", "Belorussisch", "Bengalisch", "Bhutani", "Biharisch",
    "Bislamisch", "Bretonisch", "Bulgarisch", "Burmesisch", "Chinesisch", "Dänisch", "Deutsch", "Deutsch", "Englisch",
    "Esperanto", "Estnisch", "Faröisch", "Fiji", "Finnisch", "Französisch", "Friesisch", "Galizisch", "Georgisch",
    "Griechisch", "Grönländisch", "Guarani", "Gujaratisch", "Haussa", "Hebräisch", "Hindi", "Holländisch",
    "Indonesisch", "Interlingua", "Interlingue", "Inupiak", "Irisch", "Isländisch", "Italienisch", "Japanisch",
    "Javanisch", "Jiddish", "Joruba", "Kambodschanisch", "Kannada", "Kasachisch", "Kaschmirisch", "Katalanisch",
    "Kijarwanda", "Kirgisisch", "Kirundisch", "Koreanisch", "Korsisch", "Kroatisch", "Kurdisch", "Laotisch",
    "Lateinisch", "Lettisch", "Lingalisch", "Litauisch", "Malagasisch", "Malajalam", "Malaysisch", "Maltesisch",
    "Maorisch", "Marathi", "Mazedonisch", "Moldavisch", "Mongolisch", "Nauruisch", "Nepalisch", "Norwegisch",
    "Okzitanisch", "Orija", "Oromo", "Paschtu", "Persisch", "Polnisch", "Portugiesisch", "Pundjabisch", "Quechua",
    "Rätoromanisch", "Rumänisch", "Russisch", "Samoanisch", "Sango", "Sanskrit", "Schonisch", "Schottisches",
    "Schwedisch", "Serbisch", "Serbokroatisch", "Sesothisch", "Sezuan", "Singhalesisch", "Slowakisch", "Slowenisch",
    "Somalisch", "Spanisch", "Suaheli", "Sudanesisch", "Swasiländisch", "Tadschikisch", "Tagalog", "Tamilisch",
    "Tatarisch", "Telugu", "Thai", "Tibetanisch", "Tigrinja", "Tongaisch", "Tschechisch", "Tsongaisch", "Türkisch",
    "Türkisch", "Turkmenisch", "Twi", "Ukrainisch", "Ungarisch", "Urdu", "Usbekisch", "Vietnamesisch", "Volapük",
    "Walisisch", "Wolof", "Xhosa", "Zinti", "Zulu",
};

// N is deduced from the array, so the list takes every entry of the table in table order, and
// adding a name to a table needs no other change. Each name is decoded as UTF-8, which is right
// only while this source file is saved as UTF-8, since both tables contain umlauts and other
// letters outside ASCII.
template <size_t N> QStringList items(const char *const (&names)[N])
{
    QStringList list;
    // One allocation covers all N entries.
    list.reserve(N);
    for (const char *name : names)
        list << QString::fromUtf8(name) + QLatin1Char('\t');
    return list;
}

} // namespace

namespace StudentChoices {

// The result is a const reference to a shared list; a caller that wants to change it has to copy
// it.
const QStringList &countries()
{
    // A function-local static is built on the first call only, and C++ makes that first
    // initialisation thread-safe; each later call returns the same list.
    static const QStringList list = items(kCountries);
    return list;
}

const QStringList &languages()
{
    // Same pattern as countries(); a name that appears twice in the table appears twice in the
    // list.
    static const QStringList list = items(kLanguages);
    return list;
}

} // namespace StudentChoices
