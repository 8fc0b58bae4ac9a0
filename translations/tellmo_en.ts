<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="sv">
<context>
    <name>BookColumns</name>
    <message>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Författare</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Uppläsare</source>
        <translation>Narrator</translation>
    </message>
    <message>
        <source>Revisionsdatum</source>
        <translation>Revision date</translation>
    </message>
    <message>
        <source>Nedladdad</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>Storlek</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>CA</source>
        <translation>CA</translation>
    </message>
</context>
<context>
    <name>BookContents</name>
    <message>
        <source>Boken %1 kan inte packas upp: %2</source>
        <translation>The book %1 cannot be unpacked: %2</translation>
    </message>
    <message>
        <source>en fil saknar namn%1</source>
        <translation>a file has no name%1</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; har ett ogiltigt namn</source>
        <translation>the file &quot;%1&quot; has an invalid name</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; skulle hamna utanför bokens mapp</source>
        <translation>the file &quot;%1&quot; would end up outside the book&apos;s folder</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; är en länk</source>
        <translation>the file &quot;%1&quot; is a link</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; är krypterad</source>
        <translation>the file &quot;%1&quot; is encrypted</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; är packad på ett sätt som programmet inte kan läsa (metod %2)</source>
        <translation>the file &quot;%1&quot; is packed in a way the program cannot read (method %2)</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; har en storlek som inte stämmer</source>
        <translation>the file &quot;%1&quot; has a size that does not match</translation>
    </message>
    <message>
        <source>filerna &quot;%1&quot; och &quot;%2&quot; skulle få samma namn på minneskortet</source>
        <translation>the files &quot;%1&quot; and &quot;%2&quot; would get the same name on the memory card</translation>
    </message>
    <message>
        <source>Kunde inte öppna boken %1: %2</source>
        <translation>Could not open the book %1: %2</translation>
    </message>
    <message>
        <source>filen &quot;%1&quot; saknar namn</source>
        <translation>the file &quot;%1&quot; has no name</translation>
    </message>
</context>
<context>
    <name>BookGridAccessible</name>
    <message>
        <source>Avmarkera</source>
        <translation>Unmark</translation>
    </message>
    <message>
        <source>Markera</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Boken kopieras inte</source>
        <translation>The book is not copied</translation>
    </message>
    <message>
        <source>Boken kopieras till minneskortet</source>
        <translation>The book is copied to the memory card</translation>
    </message>
</context>
<context>
    <name>BookUnpacker</name>
    <message>
        <source>Kunde inte skriva filen</source>
        <translation>Could not write the file</translation>
    </message>
    <message>
        <source>Kunde inte skapa filen</source>
        <translation>Could not create the file</translation>
    </message>
    <message>
        <source>kontrollsumman (CRC) stämmer inte</source>
        <translation>the checksum (CRC) does not match</translation>
    </message>
    <message>
        <source>filen är större än boken anger; boken är skadad</source>
        <translation>the file is larger than the book says; the book is damaged</translation>
    </message>
    <message>
        <source>Kunde inte packa upp %1 i boken %2: %3</source>
        <translation>Could not unpack %1 in the book %2: %3</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen</source>
        <translation>Could not create the folder</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen %1</source>
        <translation>Could not create the folder %1</translation>
    </message>
    <message>
        <source>Kunde inte radera mappen</source>
        <translation>Could not delete the folder</translation>
    </message>
    <message>
        <source>Kunde inte skriva klart till minneskortet</source>
        <translation>Could not finish writing to the memory card</translation>
    </message>
    <message>
        <source>Kunde inte flytta boken på plats</source>
        <translation>Could not move the book into place</translation>
    </message>
</context>
<context>
    <name>CardFolders</name>
    <message>
        <source>Minneskortet kan inte användas</source>
        <translation>The memory card cannot be used</translation>
    </message>
</context>
<context>
    <name>CardReadBack</name>
    <message>
        <source>saknas</source>
        <translation>is missing</translation>
    </message>
    <message>
        <source>har fel storlek</source>
        <translation>has the wrong size</translation>
    </message>
    <message>
        <source>har inte samma innehåll som i boken</source>
        <translation>does not hold what the book holds</translation>
    </message>
    <message>
        <source>kunde inte läsas (%1)</source>
        <translation>could not be read (%1)</translation>
    </message>
    <message>
        <source>Minneskortet %1 ger inte tillbaka det som skrevs på det: filen %2 i boken %3 %4.</source>
        <translation>The memory card %1 does not give back what was written to it: the file %2 in the book %3 %4.</translation>
    </message>
    <message>
        <source>Boken har tagits bort från kortet och bokfilen finns kvar.</source>
        <translation>The book has been removed from the card and the book file is kept.</translation>
    </message>
    <message>
        <source>Bokfilen finns kvar.</source>
        <translation>The book file is kept.</translation>
    </message>
</context>
<context>
    <name>CardStaging</name>
    <message>
        <source>%1: %2 på minneskortet är en länk. Programmet skriver och raderar aldrig genom en länk; ta bort länken och försök igen.</source>
        <translation>%1: %2 on the memory card is a link. The program never writes or deletes through a link; remove the link and try again.</translation>
    </message>
    <message>
        <source>%1: %2 ligger inte på minneskortet.</source>
        <translation>%1: %2 is not on the memory card.</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>Nedladdningsmappen finns inte: %1</source>
        <translation>The download folder does not exist: %1</translation>
    </message>
    <message>
        <source>Läser nedladdningsmappen en gång och skriver böckerna i listans ordning, en bok per rad
med kolumnerna åtskilda av tabbar, under en rubrikrad. Omvänt snedstreck, tabb och
radbrytningar i ett värde skrivs som \\, \t, \n och \r.

  --folder DIR       läs DIR i stället för inställningarnas nedladdningsmapp
  --custom-sorting   anpassningsbar sortering: den ordning användaren gett böckerna
  --json             ett JSON-objekt per bok och rad, med nycklarna order, id, title,
                     author, narrator, revisionDate, downloaded, contentSize, fileSize,
                     state, selected, filename och description
</source>
        <translation>Reads the download folder once and prints the books in list order, one book per line
with the columns separated by tabs, under a header line. Backslash, tab and line
breaks inside a value are written as \\, \t, \n and \r.

  --folder DIR       read DIR instead of the download folder of the settings
  --custom-sorting   custom sorting: the order the user gave the books
  --json             one JSON object per book and line, with the keys order, id, title,
                     author, narrator, revisionDate, downloaded, contentSize, fileSize,
                     state, selected, filename and description
</translation>
    </message>
    <message>
        <source>Skriver minneskorten: ett kort per rad, dess rot, en tabb och dess namn (volymetiketten,
eller monteringsmappens namn när den saknas), och sist &quot;*&quot; för alla kort när det
finns två eller fler.

  --json   ett JSON-objekt per kort och rad, med nycklarna root, name, fileSystem,
           device, totalSize och freeSize (storlekar i byte, null när de inte går
           att läsa); ingen rad för alla kort
</source>
        <translation>Prints the memory cards: one card per line, its root, a tab and its name (the volume
label, or the mount folder&apos;s name when it has none), and last &quot;*&quot; for all cards when
there are two or more.

  --json   one JSON object per card and line, with the keys root, name, fileSystem,
           device, totalSize and freeSize (sizes in bytes, null when they cannot
           be read); no line for all cards
</translation>
    </message>
    <message>
        <source>Kopierar alla tillgängliga böcker i nedladdningsmappen till minneskorten, i listans
ordning. Frågar aldrig. Förloppet skrivs på standard error. Ctrl+C eller SIGTERM
stoppar efter filen som skrivs: den boken lämnar inget på kortet och alla bokfiler
finns kvar.

  --folder DIR       läs DIR i stället för inställningarnas nedladdningsmapp
  --to ROOT          kopiera till kortet med roten ROOT (kan upprepas); utan --to
                     kopieras till det enda insatta kortet
  --erase            radera kortets böcker först
  --keep-archives    behåll bokfilerna i nedladdningsmappen
  --eject            mata ut korten efter kopieringen
  --custom-sorting   anpassningsbar sortering: den ordning användaren gett böckerna
</source>
        <translation>Copies every available book of the download folder to the memory cards, in list
order. Never asks. The progress is written to standard error. Ctrl+C or SIGTERM
stops after the file being written: that book leaves nothing on the card and every
book file is kept.

  --folder DIR       read DIR instead of the download folder of the settings
  --to ROOT          copy to the card with the root ROOT (may be repeated); without --to
                     the one inserted card is used
  --erase            erase the card&apos;s books first
  --keep-archives    keep the book files in the download folder
  --eject            eject the cards after copying
  --custom-sorting   custom sorting: the order the user gave the books
</translation>
    </message>
    <message>
        <source>Raderar böckerna på minneskortet med roten ROOT, utan att fråga.
</source>
        <translation>Erases the books on the memory card with the root ROOT, without asking.
</translation>
    </message>
    <message>
        <source>Matar ut minneskortet med roten ROOT. Om det misslyckas skrivs orsaken på standard
error.
</source>
        <translation>Ejects the memory card with the root ROOT. If that fails, the reason is written to
standard error.
</translation>
    </message>
    <message>
        <source>Användning: tellmo-cli &lt;kommando&gt; [argument]

Kommandon:
</source>
        <translation>Usage: tellmo-cli &lt;command&gt; [arguments]

Commands:
</translation>
    </message>
    <message>
        <source>  tellmo-cli &lt;kommando&gt; --help   hjälp om ett kommando
  tellmo-cli --version           programmets version
</source>
        <translation>  tellmo-cli &lt;command&gt; --help    help on a command
  tellmo-cli --version           the program&apos;s version
</translation>
    </message>
    <message>
        <source>Slutstatus:
  0   klart
  1   kommandot misslyckades: mappen eller kortet finns inte, kopieringen avbröts
      eller stoppades, kortet kunde inte raderas eller matas ut
  2   fel i kommandoraden: okänt kommando, okänd flagga eller ett argument saknas
</source>
        <translation>Exit status:
  0   done
  1   the command failed: the folder or the card does not exist, the copy run failed
      or was stopped, the card could not be erased or ejected
  2   error in the command line: unknown command, unknown option or a missing argument
</translation>
    </message>
    <message>
        <source>Användning:</source>
        <translation>Usage:</translation>
    </message>
    <message>
        <source>Okänt kommando: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>Ja.</source>
        <translation>Yes.</translation>
    </message>
    <message>
        <source>Visar och ändrar det som finns på ett minneskort.

  card list [ROOT] [--json]   skriver böckerna i kortets $VRDTB i den ordning spelaren visar dem,
                              en bok per rad med kolumnerna root, folder, title, author, narrator
                              och size (byte på kortet) åtskilda av tabbar, under en rubrikrad;
                              en bok som inte går att läsa har tom titel. Utan ROOT: alla kort.
                              --json: ett JSON-objekt per bok och rad med samma nycklar
  card remove ROOT FOLDER     tar bort bokmappen FOLDER i kortets $VRDTB, utan att fråga
  card test ROOT [--json]     fyller det lediga utrymmet på kortet med testfiler, läser tillbaka
                              dem från kortet och skriver hur mycket av det som verkligen håller
                              data och var det första felet kom. Det tar några minuter; förloppet
                              och tiden som är kvar skrivs på standard error. Testfilerna tas
                              alltid bort, också när Ctrl+C eller SIGTERM stoppar testet.
                              Slutstatus 0 när kortet klarade testet, annars 1.
                              --json: ett JSON-objekt med nycklarna root, tested, good, firstBad
                              (null när allt gick att läsa tillbaka), cancelled och sound;
                              storlekar i byte
</source>
        <translation>Shows and changes what is on a memory card.

  card list [ROOT] [--json]   writes the books in the card&apos;s $VRDTB in the order the player shows them,
                              one book a line with the columns root, folder, title, author, narrator
                              and size (bytes on the card) separated by tabs, below a header line;
                              a book that cannot be read has an empty title. Without ROOT: every card.
                              --json: one JSON object per book and line with the same keys
  card remove ROOT FOLDER     removes the book folder FOLDER in the card&apos;s $VRDTB, without asking
  card test ROOT [--json]     fills the card&apos;s free space with test files, reads them back from
                              the card and writes how much of it truly holds data and where the
                              first error came. It takes a few minutes; the progress and the time
                              left are written to standard error. The test files are always
                              removed, also when Ctrl+C or SIGTERM stops the test.
                              Exit status 0 when the card passed the test, otherwise 1.
                              --json: one JSON object with the keys root, tested, good, firstBad
                              (null when everything read back), cancelled and sound;
                              sizes in bytes
</translation>
    </message>
    <message>
        <source>Inget minneskort hittades</source>
        <translation>No memory card was found</translation>
    </message>
</context>
<context>
    <name>Deflate64</name>
    <message>
        <source>Den komprimerade filen är skadad: </source>
        <translation>The compressed file is damaged: </translation>
    </message>
    <message>
        <source>data tar slut före sista blocket</source>
        <translation>the data ends before the last block</translation>
    </message>
    <message>
        <source>Den komprimerade filen kunde inte läsas</source>
        <translation>The compressed file could not be read</translation>
    </message>
    <message>
        <source>ogiltiga kodlängder</source>
        <translation>invalid code lengths</translation>
    </message>
    <message>
        <source>ogiltig kod</source>
        <translation>invalid code</translation>
    </message>
    <message>
        <source>Den komprimerade filen är skadad</source>
        <translation>The compressed file is damaged</translation>
    </message>
    <message>
        <source>längden på ett okomprimerat block stämmer inte</source>
        <translation>the length of a stored block does not match</translation>
    </message>
    <message>
        <source>ogiltig blocktyp</source>
        <translation>invalid block type</translation>
    </message>
    <message>
        <source>ett block saknar slutkod</source>
        <translation>a block has no end code</translation>
    </message>
    <message>
        <source>ogiltig längdkod</source>
        <translation>invalid length code</translation>
    </message>
    <message>
        <source>ett avstånd pekar före början av filen</source>
        <translation>a distance points before the start of the file</translation>
    </message>
</context>
<context>
    <name>ECopyStopped</name>
    <message>
        <source>Kopieringen avbröts. Inga bokfiler har raderats.</source>
        <translation>The copying was stopped. No book files have been deleted.</translation>
    </message>
</context>
<context>
    <name>MainActions</name>
    <message>
        <source>Starta</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Flytta och packa upp alla markerade böcker till minneskortet. (Endast om det bara hittats ett minneskort)</source>
        <translation>Move and unpack all marked books to the memory card. (Only when exactly one memory card was found)</translation>
    </message>
    <message>
        <source>Markera alla böcker</source>
        <translation>Mark all books</translation>
    </message>
    <message>
        <source>Markera alla nedladdade böcker</source>
        <translation>Mark all downloaded books</translation>
    </message>
    <message>
        <source>Avmarkera alla böcker</source>
        <translation>Unmark all books</translation>
    </message>
    <message>
        <source>Avmarkera alla nedladdade böcker</source>
        <translation>Unmark all downloaded books</translation>
    </message>
    <message>
        <source>Öppna nedladdningsmappen</source>
        <translation>Open the download folder</translation>
    </message>
    <message>
        <source>Öppna nedladdningsmappen i Windows Explorer</source>
        <translation>Open the download folder in Windows Explorer</translation>
    </message>
    <message>
        <source>Radera markerade böcker</source>
        <translation>Delete marked books</translation>
    </message>
    <message>
        <source>Radera boken från nedladdningsmappen</source>
        <translation>Delete the book from the download folder</translation>
    </message>
    <message>
        <source>Kopiera böcker hit</source>
        <translation>Copy books here</translation>
    </message>
    <message>
        <source>Vill du packa upp alla böcker till minneskortet? (Bokfilen raderas inte)</source>
        <translation>Do you want to unpack all books to the memory card? (The book file is not deleted)</translation>
    </message>
    <message>
        <source>Töm minneskortet</source>
        <translation>Empty the memory card</translation>
    </message>
    <message>
        <source>Radera alla filer och mappar på minneskortet</source>
        <translation>Delete all files and folders on the memory card</translation>
    </message>
    <message>
        <source>Visa i Windows Explorer</source>
        <translation>Show in Windows Explorer</translation>
    </message>
    <message>
        <source>Visa minneskortets innehåll i Windows Explorer</source>
        <translation>Show the memory card&apos;s contents in Windows Explorer</translation>
    </message>
    <message>
        <source>Visa applikationen</source>
        <translation>Show the application</translation>
    </message>
    <message>
        <source>Avsluta Tellmo Vuzoruzize</source>
        <translation>Quit Tellmo Vuzoruzize</translation>
    </message>
    <message>
        <source>Hjälp</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Visa hjälp och instruktioner</source>
        <translation>Show help and instructions</translation>
    </message>
    <message>
        <source>Inställningar</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Anpassa programmers inställningar</source>
        <translation>Adjust the program&apos;s settings</translation>
    </message>
    <message>
        <source>Mata ut</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>Öppna Legimus webbplats</source>
        <translation>Open Legimus&apos;s web site</translation>
    </message>
    <message>
        <source>Öppna MTMs webbplats</source>
        <translation>Open MTM&apos;s web site</translation>
    </message>
    <message>
        <source>Öppna Ridariz webbplats</source>
        <translation>Open Ridariz&apos;s web site</translation>
    </message>
    <message>
        <source>Kopiera bokinfo till klippbordet</source>
        <translation>Copy book details to the clipboard</translation>
    </message>
    <message>
        <source>Visa/dölj resumé</source>
        <translation>Show/hide summary</translation>
    </message>
    <message>
        <source>Kopiera bokinfo till hink</source>
        <translation>Copy book details to a bucket</translation>
    </message>
    <message>
        <source>Flytta upp</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Flytta den valda boken ett steg upp</source>
        <translation>Move the chosen book one step up</translation>
    </message>
    <message>
        <source>Flytta ned</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>Flytta den valda boken ett steg ned</source>
        <translation>Move the chosen book one step down</translation>
    </message>
    <message>
        <source>Större text</source>
        <translation>Larger text</translation>
    </message>
    <message>
        <source>Visa boklistans text större</source>
        <translation>Show the book list&apos;s text larger</translation>
    </message>
    <message>
        <source>Mindre text</source>
        <translation>Smaller text</translation>
    </message>
    <message>
        <source>Visa boklistans text mindre</source>
        <translation>Show the book list&apos;s text smaller</translation>
    </message>
    <message>
        <source>Normal textstorlek</source>
        <translation>Normal text size</translation>
    </message>
    <message>
        <source>Visa boklistans text i normal storlek</source>
        <translation>Show the book list&apos;s text at normal size</translation>
    </message>
    <message>
        <source>Öppna nedladdningsmappen i filhanteraren</source>
        <translation>Open the download folder in the file manager</translation>
    </message>
    <message>
        <source>Visa i filhanteraren</source>
        <translation>Show in the file manager</translation>
    </message>
    <message>
        <source>Visa minneskortets innehåll i filhanteraren</source>
        <translation>Show the memory card&apos;s contents in the file manager</translation>
    </message>
    <message>
        <source>Visa innehållet</source>
        <translation>Show the contents</translation>
    </message>
    <message>
        <source>Visa böckerna på minneskortet och ta bort en bok</source>
        <translation>Show the books on the memory card and remove a book</translation>
    </message>
</context>
<context>
    <name>Questions</name>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nej</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ShellTexts</name>
    <message>
        <source>Tellmo Vuzoruzize har startats på din dator och kommer att visas automatiskt då nedladdade talböcker för minneskort finns i nedladdningsmappen</source>
        <translation>Tellmo Vuzoruzize has started on your computer and will show itself when downloaded talking books for memory cards are in the download folder</translation>
    </message>
    <message>
        <source>Tellmo Vuzoruzize körs redan och kommer visas automatiskt när det finns nedladdade böcker i nedladdningsmappen</source>
        <translation>Tellmo Vuzoruzize is already running and will show itself when there are downloaded books in the download folder</translation>
    </message>
    <message>
        <source>Det verkar inte som om rätt nedladdningsmapp är angiven. Vill du ange den nu? Om du väljer nej avslutas programmet.</source>
        <translation>It seems that the right download folder is not set. Do you want to set it now? If you choose no, the program quits.</translation>
    </message>
    <message>
        <source>Vill du verkligen stänga av Tellmo Vuzoruzize? Om du gör det måste du starta programmet igen för att kopiera böcker till minneskortet.</source>
        <translation>Do you really want to turn Tellmo Vuzoruzize off? If you do, you must start the program again to copy books to the memory card.</translation>
    </message>
    <message>
        <source>Vill du verkligen avsluta Tellmo Vuzoruzize. Du måste starta det igen för att packa upp böcker till ditt minneskort.</source>
        <translation>Do you really want to quit Tellmo Vuzoruzize? You must start it again to unpack books to your memory card.</translation>
    </message>
    <message>
        <source>Visa applikationen</source>
        <translation>Show the application</translation>
    </message>
    <message>
        <source>Starta</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Avsluta Tellmo Vuzoruzize</source>
        <translation>Quit Tellmo Vuzoruzize</translation>
    </message>
    <message>
        <source>Hämta uppdateringen</source>
        <translation>Get the update</translation>
    </message>
    <message>
        <source>Nedladdningsmappen %1 fanns inte och har skapats.</source>
        <translation>The download folder %1 did not exist and has been created.</translation>
    </message>
    <message>
        <source>Standardmappen för nedladdningar (%1) finns inte och kunde inte skapas: %2. Avmarkera standardmappen i inställningarna och välj en annan mapp med Bläddra. Vill du göra det nu? Om du väljer nej avslutas programmet.</source>
        <translation>The standard download folder (%1) does not exist and could not be created: %2. Untick the standard folder in the settings and choose another folder with Browse. Do you want to do that now? If you choose no, the program ends.</translation>
    </message>
</context>
<context>
    <name>TBookCatalogue</name>
    <message>
        <source>Det finns nedladdade minneskortsböcker. Klicka här för att kopiera dem</source>
        <translation>There are downloaded memory card books. Click here to copy them</translation>
    </message>
</context>
<context>
    <name>TBookGridModel</name>
    <message>
        <source>Inga nedladdade böcker hittades i nedladdningsmappen</source>
        <translation>No downloaded books were found in the download folder</translation>
    </message>
    <message>
        <source>Denna bok verkar inte vara tillgänglig ännu, och den kan därför inte väljas.</source>
        <translation>This book does not seem to be available yet, so it cannot be chosen.</translation>
    </message>
    <message>
        <source>(upptagen)</source>
        <translation>(busy)</translation>
    </message>
    <message>
        <source>%s av %s (%s)</source>
        <extracomment>A book on the clipboard: title, author and identifier.</extracomment>
        <translation>%s by %s (%s)</translation>
    </message>
</context>
<context>
    <name>TBookMarks</name>
    <message>
        <source>Vill du verkligen radera alla markerade böcker i nedladdningsmappen?</source>
        <translation>Do you really want to delete all marked books in the download folder?</translation>
    </message>
</context>
<context>
    <name>TCardContents</name>
    <message>
        <source>Vill du ta bort boken %1 från minneskortet?</source>
        <translation>Do you want to remove the book %1 from the memory card?</translation>
    </message>
    <message>
        <source>Boken %1 är borttagen från minneskortet</source>
        <translation>The book %1 has been removed from the memory card</translation>
    </message>
    <message>
        <source>Boken %1 finns inte på minneskortet %2</source>
        <translation>The book %1 is not on the memory card %2</translation>
    </message>
    <message>
        <source>Kunde inte läsa mappen</source>
        <translation>Could not read the folder</translation>
    </message>
    <message>
        <source>Kunde inte ta bort mappen</source>
        <translation>Could not remove the folder</translation>
    </message>
</context>
<context>
    <name>TCardContentsDialog</name>
    <message>
        <source>Innehållet på minneskortet %1</source>
        <translation>Contents of the memory card %1</translation>
    </message>
    <message>
        <source>Böcker på kortet: %1. Ledigt: %2 av %3.</source>
        <translation>Books on the card: %1. Free: %2 of %3.</translation>
    </message>
    <message>
        <source>Böcker på kortet: %1. Kortet anger inte hur mycket som är ledigt.</source>
        <translation>Books on the card: %1. The card does not tell how much is free.</translation>
    </message>
    <message>
        <source>Böcker på minneskortet</source>
        <translation>Books on the memory card</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Författare</source>
        <translation>Author</translation>
    </message>
    <message>
        <source>Uppläsare</source>
        <translation>Narrator</translation>
    </message>
    <message>
        <source>Storlek</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Ta bort</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Ta bort den valda boken från minneskortet (Delete)</source>
        <translation>Remove the selected book from the memory card (Delete)</translation>
    </message>
    <message>
        <source>Stäng</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Boken går inte att läsa; mappens namn visas</source>
        <translation>The book cannot be read; the folder&apos;s name is shown</translation>
    </message>
    <message>
        <source>Tar bort boken %1</source>
        <translation>Removing the book %1</translation>
    </message>
</context>
<context>
    <name>TCardFit</name>
    <message>
        <source>Minneskortet %1 anger inte hur mycket som är ledigt; det går inte att säga i förväg om böckerna får plats.</source>
        <translation>The memory card %1 does not tell how much is free; whether the books fit cannot be told beforehand.</translation>
    </message>
    <message>
        <source>De markerade böckerna får plats på minneskortet %1; %2 blir ledigt.</source>
        <translation>The marked books fit on the memory card %1; %2 will be left free.</translation>
    </message>
    <message>
        <source>Boken %1 får inte plats på minneskortet %2: det saknas %3.</source>
        <translation>The book %1 does not fit on the memory card %2: %3 is missing.</translation>
    </message>
    <message>
        <source>Om kortet töms först får alla markerade böcker plats.</source>
        <translation>If the card is erased first, all marked books fit.</translation>
    </message>
    <message>
        <source>Inte heller om kortet töms först får alla markerade böcker plats.</source>
        <translation>Not all marked books fit even if the card is erased first.</translation>
    </message>
</context>
<context>
    <name>TCardHousekeeping</name>
    <message>
        <source>Målet är inte angivet</source>
        <translation>No destination is given</translation>
    </message>
    <message>
        <source>Målet är inte ett minneskort</source>
        <translation>The destination is not a memory card</translation>
    </message>
    <message>
        <source>Otillåtet att radera innehållet på C:\</source>
        <translation>Not allowed to delete the contents of C:\</translation>
    </message>
    <message>
        <source>Vill du radera alla böcker på minneskortet?</source>
        <translation>Do you want to delete all books on the memory card?</translation>
    </message>
    <message>
        <source>Misslyckades mata ut minneskortet</source>
        <translation>Failed to eject the memory card</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen</source>
        <translation>Could not create the folder</translation>
    </message>
    <message>
        <source>Kunde inte läsa mappen</source>
        <translation>Could not read the folder</translation>
    </message>
    <message>
        <source>Kunde inte radera mappen</source>
        <translation>Could not delete the folder</translation>
    </message>
    <message>
        <source>Kunde inte skriva klart till minneskortet %1: %2</source>
        <translation>Could not finish writing to the memory card %1: %2</translation>
    </message>
</context>
<context>
    <name>TCardRun</name>
    <message>
        <source>Minneskortet %1 används redan av en annan kopiering eller tömning, i det här fönstret, i ett annat eller från kommandoraden. Vänta tills den är klar och försök sedan igen.</source>
        <translation>The memory card %1 is already in use by another copy or erase, in this window, in another one or from the command line. Wait until it is done and then try again.</translation>
    </message>
    <message>
        <source>Minneskortet %1 togs bort eller byttes ut under kopieringen. Kopieringen avbröts och inga bokfiler har raderats; sätt i kortet igen och starta om.</source>
        <translation>The memory card %1 was removed or replaced during the copy. The copy was stopped and no book files were deleted; insert the card again and start over.</translation>
    </message>
    <message>
        <source>Minneskortet %1 anger inte hur stort det är eller hur mycket som är ledigt; det går inte att kontrollera i förväg att böckerna får plats.</source>
        <translation>The memory card %1 does not tell its size or how much is free; it cannot be checked beforehand that the books fit.</translation>
    </message>
    <message>
        <source>Kunde inte öppna minneskortet</source>
        <translation>Could not open the memory card</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen</source>
        <translation>Could not create the folder</translation>
    </message>
    <message>
        <source>Kunde inte städa minneskortet</source>
        <translation>Could not tidy up the memory card</translation>
    </message>
</context>
<context>
    <name>TCardTest</name>
    <message>
        <source>Minneskortet %1 togs bort eller byttes ut under testet. Sätt i det igen och starta testet på nytt.</source>
        <translation>The memory card %1 was removed or replaced during the test. Insert it again and start the test anew.</translation>
    </message>
    <message>
        <source>Kunde inte skriva testfilen</source>
        <translation>Could not write the test file</translation>
    </message>
    <message>
        <source>%L1 byte</source>
        <translation>%L1 bytes</translation>
    </message>
    <message>
        <source>Testar minneskortet %1. Testet fyller kortets lediga utrymme och läser tillbaka det; det tar några minuter.</source>
        <translation>Testing the memory card %1. The test fills the card&apos;s free space and reads it back; it takes a few minutes.</translation>
    </message>
    <message>
        <source>Testet av minneskortet är klart till %1 %</source>
        <translation>The memory card test is %1 % done</translation>
    </message>
    <message>
        <source>Testet av minneskortet %1 avbröts. Inga testfiler finns kvar på kortet.</source>
        <translation>The test of the memory card %1 was cancelled. No test files are left on the card.</translation>
    </message>
    <message>
        <source>Minneskortet %1 klarade testet: allt som skrevs, %2, gick att läsa tillbaka.</source>
        <translation>The memory card %1 passed the test: everything written, %2, read back.</translation>
    </message>
    <message>
        <source>Minneskortet %1 ger inte tillbaka allt som skrevs på det: bara %2 av %3 gick att läsa tillbaka. Det första felet kom efter %4 testdata. Använd inte kortet till böcker.</source>
        <translation>The memory card %1 does not give back everything written to it: only %2 of %3 read back. The first error came after %4 of test data. Do not use the card for books.</translation>
    </message>
    <message>
        <source>mindre än en minut kvar</source>
        <translation>less than a minute left</translation>
    </message>
    <message>
        <source>cirka 1 minut kvar</source>
        <translation>about 1 minute left</translation>
    </message>
    <message>
        <source>cirka %1 minuter kvar</source>
        <translation>about %1 minutes left</translation>
    </message>
    <message>
        <source>cirka %1 tim %2 min kvar</source>
        <translation>about %1 h %2 min left</translation>
    </message>
    <message>
        <source>Minneskortet %1 har inget ledigt utrymme att testa. Testet prövar bara den del av kortet som inte används; töm kortet först för att testa hela.</source>
        <translation>The memory card %1 has no free space to test. The test only tries the part of the card that is not in use; erase the card first to test all of it.</translation>
    </message>
    <message>
        <source>Kunde inte skapa mappen</source>
        <translation>Could not create the folder</translation>
    </message>
</context>
<context>
    <name>TCardTestDialog</name>
    <message>
        <source>Testa minneskortet</source>
        <translation>Test the memory card</translation>
    </message>
    <message>
        <source>Avbryt testet</source>
        <translation>Cancel the test</translation>
    </message>
    <message>
        <source>Stäng</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Testets förlopp</source>
        <translation>Progress of the test</translation>
    </message>
    <message>
        <source>Avbryter testet och tar bort testfilerna …</source>
        <translation>Cancelling the test and removing the test files …</translation>
    </message>
</context>
<context>
    <name>TCopyRun</name>
    <message>
        <source>Vill du tömma minneskortet innan kopieringen startar?</source>
        <translation>Do you want to empty the memory card before the copying starts?</translation>
    </message>
    <message>
        <source>Vill du kopiera alla böcker hit? Bokfilerna kommer inte raderas från nedladdningsmappen.</source>
        <translation>Do you want to copy all books here? The book files will not be deleted from the download folder.</translation>
    </message>
    <message>
        <source>Implicit start kräver exakt en destination</source>
        <translation>Starting without a destination needs exactly one memory card</translation>
    </message>
    <message>
        <source>Tömmer minneskort</source>
        <translation>Emptying the memory card</translation>
    </message>
    <message>
        <source>Alla böcker har kopierats</source>
        <translation>All books have been copied</translation>
    </message>
    <message>
        <source>Böckerna får inte plats på minneskortet %1: de behöver %2 men bara %3 är ledigt.</source>
        <translation>The books do not fit on the memory card %1: they need %2 but only %3 is free.</translation>
    </message>
    <message>
        <source>Boken %1 skulle hamna i samma mapp, %2, som en annan bok i samma kopiering.</source>
        <translation>The book %1 would end up in the same folder, %2, as another book in the same copying.</translation>
    </message>
    <message>
        <source>Filen %1 i boken %2 är för stor för minneskortet %3, som rymmer högst %4 per fil.</source>
        <translation>The file %1 in the book %2 is too large for the memory card %3, which holds at most %4 per file.</translation>
    </message>
    <message>
        <source>Minneskortet %1 har inte plats för både den gamla och den nya kopian av %2. Den gamla kopian raderas därför innan den nya skrivs, och om kortet tas ut under tiden finns ingen kopia av boken kvar på kortet (bokfilen finns kvar i nedladdningsmappen). Vill du fortsätta?</source>
        <translation>The memory card %1 has no room for both the old and the new copy of %2. The old copy is therefore deleted before the new one is written, and if the card is removed meanwhile no copy of the book is left on the card (the book file stays in the download folder). Do you want to continue?</translation>
    </message>
    <message>
        <source>Kontrollerar att %1 går att läsa från minneskortet</source>
        <translation>Checking that %1 reads back from the memory card</translation>
    </message>
</context>
<context>
    <name>TDestinationList</name>
    <message>
        <source>Sätt i ett minneskort i kortläsaren eller en USB sticka i USB porten</source>
        <translation>Put a memory card into the card reader or a USB stick into the USB port</translation>
    </message>
    <message>
        <source>Alla</source>
        <translation>All</translation>
    </message>
</context>
<context>
    <name>THelpFrame</name>
    <message>
        <source>Tellmo Vuzoruzize - Hjälp</source>
        <translation>Tellmo Vuzoruzize - Help</translation>
    </message>
    <message>
        <source>Med Tellmo Vuzoruzize skapar du talböcker från MTM på minneskort med ett enkelt knapptryck.</source>
        <translation>With Tellmo Vuzoruzize you put talking books from MTM onto memory cards with a single press of a button.</translation>
    </message>
    <message>
        <source>När du laddar ned böcker från MTM till nedladdningsmappen visas Tellmo Vuzoruzize automatiskt. Böckerna är automatiskt valda. Sätt i ett minneskort och klicka på Go eller tryck Ctrl+G.</source>
        <translation>When you download books from MTM into the download folder, Tellmo Vuzoruzize shows itself. The books are already marked. Put in a memory card and click Go or press Ctrl+G.</translation>
    </message>
    <message>
        <source>Lär dig mer</source>
        <translation>Learn more</translation>
    </message>
    <message>
        <source>- Öppna manualen online</source>
        <translation>- Open the manual online</translation>
    </message>
    <message>
        <source>- Se instruktionsvideon</source>
        <translation>- Watch the instruction video</translation>
    </message>
    <message>
        <source>Behöver du hjälp?</source>
        <translation>Do you need help?</translation>
    </message>
</context>
<context>
    <name>TLocalDB</name>
    <message>
        <source>Databasen med hinkar var skadad och har ersatts av en ny, tom databas. Den skadade filen finns kvar som %1</source>
        <translation>The database of buckets was damaged and has been replaced by a new, empty database. The damaged file is kept as %1</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>Vill du kopiera de markerade böckerna till alla minneskort?</source>
        <translation>Do you want to copy the marked books to all memory cards?</translation>
    </message>
    <message>
        <source>Nedladdade böcker</source>
        <translation>Downloaded books</translation>
    </message>
    <message>
        <source>Sätt i ett minneskort i kortläsaren eller en USB sticka i USB porten</source>
        <translation>Put a memory card into the card reader or a USB stick into the USB port</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Snabblänkar till resurser online</source>
        <translation>Quick links to resources online</translation>
    </message>
    <message>
        <source>Hink</source>
        <translation>Bucket</translation>
    </message>
    <message>
        <source>Minneskortet är tömt</source>
        <translation>The memory card is empty</translation>
    </message>
    <message>
        <source>Mata ut</source>
        <translation>Eject</translation>
    </message>
    <message>
        <source>Matar ut minneskortet</source>
        <translation>Ejecting the memory card</translation>
    </message>
    <message>
        <source>Minneskortet är utmatat</source>
        <translation>The memory card is ejected</translation>
    </message>
    <message>
        <source>Textstorlek %1 %</source>
        <translation>Text size %1 %</translation>
    </message>
    <message>
        <source>Minneskortet %1 har tagits bort</source>
        <translation>The memory card %1 was removed</translation>
    </message>
    <message>
        <source>Minneskortet %1 har satts i</source>
        <translation>The memory card %1 was inserted</translation>
    </message>
    <message>
        <source>1 ny bok i nedladdningsmappen</source>
        <translation>1 new book in the download folder</translation>
    </message>
    <message>
        <source>%1 nya böcker i nedladdningsmappen</source>
        <translation>%1 new books in the download folder</translation>
    </message>
    <message>
        <source>Välj ett minneskort: gå till kortets knapp och tryck %1</source>
        <translation>Choose a memory card: go to the card&apos;s button and press %1</translation>
    </message>
</context>
<context>
    <name>TProgressPanel</name>
    <message>
        <source>Tömmer minneskort</source>
        <translation>Emptying the memory card</translation>
    </message>
    <message>
        <source>Kopiering</source>
        <translation>Copying</translation>
    </message>
    <message>
        <source>Kopierar 1 bok till minneskortet</source>
        <translation>Copying 1 book to the memory card</translation>
    </message>
    <message>
        <source>Kopierar %1 böcker till minneskortet</source>
        <translation>Copying %1 books to the memory card</translation>
    </message>
    <message>
        <source>Bok %1 av %2 klar</source>
        <translation>Book %1 of %2 done</translation>
    </message>
    <message>
        <source>Kopieringen avbröts: %1</source>
        <translation>The copying was stopped: %1</translation>
    </message>
    <message>
        <source>Förlopp</source>
        <translation>Progress</translation>
    </message>
</context>
<context>
    <name>TSettingsForm</name>
    <message>
        <source>Tellmo Vuzoruzize - Inställningar</source>
        <translation>Tellmo Vuzoruzize - Settings</translation>
    </message>
    <message>
        <source>Använd Windows standardmapp för nedladdningar</source>
        <translation>Use Windows&apos;s standard folder for downloads</translation>
    </message>
    <message>
        <source>Anpassad nedladdningsmapp</source>
        <translation>Custom download folder</translation>
    </message>
    <message>
        <source>Bläddra...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>Starta med Windows</source>
        <translation>Start with Windows</translation>
    </message>
    <message>
        <source>Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta automatiskt när du loggar in Windows.</source>
        <translation>Turn this on if you want Tellmo Vuzoruzize to start by itself when you log in to Windows.</translation>
    </message>
    <message>
        <source>Använd anpassningsbar sortering</source>
        <translation>Use custom sorting</translation>
    </message>
    <message>
        <source>Med anpassningsbar sortering aktiverad kan du sortera böckerna i valfri ordning genom att dra dem upp och ner i listan med böcker.</source>
        <translation>With custom sorting turned on you can put the books in any order by dragging them up and down the list of books.</translation>
    </message>
    <message>
        <source>Använd professionella ikoner</source>
        <translation>Use professional icons</translation>
    </message>
    <message>
        <source>Visa professionella ikoner i programmet. Klicka ur denna för att visa lite mer avslappnade ikoner.</source>
        <translation>Show professional icons in the program. Untick this to show somewhat more relaxed icons.</translation>
    </message>
    <message>
        <source>Mata automatiskt ut minneskortet efter kopiering</source>
        <translation>Eject the memory card automatically after copying</translation>
    </message>
    <message>
        <source>Om du kryssar i detta val kommer minneskortet automatiskt matas ut efter böckerna kopierats.</source>
        <translation>When you tick this, the memory card is ejected by itself once the books are copied.</translation>
    </message>
    <message>
        <source>Serienr:</source>
        <translation>Serial no.:</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Avbryt</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Använd systemets standardmapp för nedladdningar</source>
        <translation>Use the system&apos;s standard download folder</translation>
    </message>
    <message>
        <source>Starta vid inloggning</source>
        <translation>Start at log-in</translation>
    </message>
    <message>
        <source>Aktivera denna funktion om du vill att Tellmo Vuzoruzize ska starta automatiskt när du loggar in på datorn.</source>
        <translation>Turn this on if you want Tellmo Vuzoruzize to start automatically when you log in to the computer.</translation>
    </message>
</context>
<context>
    <name>TSplashForm</name>
    <message>
        <source>Talböcker på minneskort med ett enda klick</source>
        <translation>Talking books on a memory card with a single click</translation>
    </message>
    <message>
        <source>Från Vantor AB</source>
        <translation>From Vantor AB</translation>
    </message>
</context>
<context>
    <name>TStartupChecks</name>
    <message>
        <source>du saknar behörighet att skapa mappen där</source>
        <translation>you are not allowed to create the folder there</translation>
    </message>
    <message>
        <source>enheten är skrivskyddad</source>
        <translation>the drive is write-protected</translation>
    </message>
    <message>
        <source>något som inte är en mapp står i vägen</source>
        <translation>something that is not a folder is in the way</translation>
    </message>
    <message>
        <source>en del av sökvägen finns inte</source>
        <translation>part of the path does not exist</translation>
    </message>
    <message>
        <source>det finns inget utrymme kvar på enheten</source>
        <translation>there is no space left on the drive</translation>
    </message>
    <message>
        <source>sökvägen är för lång</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>systemet svarade &quot;%1&quot;</source>
        <translation>the system answered &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>TWelcomeView</name>
    <message>
        <source>Välkomstsida</source>
        <translation>Welcome page</translation>
    </message>
</context>
</TS>
