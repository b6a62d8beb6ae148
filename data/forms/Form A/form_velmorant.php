<?php
// On-line request form. The wizard copies this page into the form's folder
// beside the service lists `en` and `fr` (one "name|code" line per service),
// style.css and java.js. Each request is mailed, as one line of seventeen
// quoted fields joined by "|", to the mailbox that the messenger empties.
// The page writes no file.

$mailbox = 'velmorant.requests@example.com';
$errorsTo = 'postmaster@example.org';
$languages = 'en1';        // "en", "fr" or "b" (both)
$defaultLanguage = 'fr1';  // "en" or "fr"
$subjectTitle = 'Demande1';

// Widths of the fields of the request table; longer text is cut there. A
// telephone and its extension are taken as people type them ("514 555-0100
// poste 22"): the messenger carries them whole to the transfer, which
// splits them or refuses them with their reason, never stores them cut.
$widths = array(
    'l_name' => 15, 'f_name' => 15, 'titre' => 40, 'compagny' => 40,
    'adress' => 40, 'office' => 10, 'city' => 25, 'etat' => 20,
    'country' => 20, 'cp' => 10, 'phone' => 40, 'phone_ext' => 10,
    'email' => 40, 'objet' => 80, 'descript' => 30000,
);
$required = array('l_name', 'f_name', 'phone', 'objet');

$texts = array(
    'en' => array(
        'intro' => 'Please fill in this form to send us your request.',
        'service' => 'Service', 'choose' => '(choose a service)',
        'l_name' => 'Last name', 'f_name' => 'First name', 'titre' => 'Title',
        'compagny' => 'Company', 'adress' => 'Address', 'office' => 'Office',
        'city' => 'City', 'etat' => 'State or province', 'country' => 'Country',
        'cp' => 'Postal code', 'phone' => 'Telephone', 'phone_ext' => 'Extension',
        'email' => 'E-mail', 'objet' => 'Subject of the request',
        'descript' => 'Description', 'send' => 'Send the request',
        'other' => 'Français', 'required' => 'Fields marked * are required.',
        'missing' => 'Please fill in every field marked *.',
        'sent' => 'Thank you. Your request has been sent.',
        'sentFor' => 'Request', 'from' => 'From',
        'failed' => 'Your request could not be sent. Please try again later.',
        'badService' => 'This service is not offered by this form. Nothing was sent.',
        'back' => 'Back to the form',
    ),
    'fr' => array(
        'intro' => 'Veuillez remplir ce formulaire pour nous envoyer votre demande.',
        'service' => 'Service', 'choose' => '(choisissez un service)',
        'l_name' => 'Nom', 'f_name' => 'Prénom', 'titre' => 'Titre',
        'compagny' => 'Compagnie', 'adress' => 'Adresse', 'office' => 'Bureau',
        'city' => 'Ville', 'etat' => 'Province ou état', 'country' => 'Pays',
        'cp' => 'Code postal', 'phone' => 'Téléphone', 'phone_ext' => 'Poste',
        'email' => 'Courriel', 'objet' => 'Objet de la demande',
        'descript' => 'Description', 'send' => 'Envoyer la demande',
        'other' => 'English', 'required' => 'Les champs marqués * sont obligatoires.',
        'missing' => 'Veuillez remplir tous les champs marqués *.',
        'sent' => 'Merci. Votre demande a été envoyée.',
        'sentFor' => 'Demande', 'from' => 'De',
        'failed' => 'Votre demande n\'a pu être envoyée. Veuillez réessayer plus tard.',
        'badService' => 'Ce service n\'est pas offert par ce formulaire. Rien n\'a été envoyé.',
        'back' => 'Retour au formulaire',
    ),
);

function velm_html($s)
{
    return htmlspecialchars((string) $s, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

// Text as it may stand in a request line: valid UTF-8 (other bytes read as
// Latin-1), line breaks and tabs as blanks, no double quote, no bar, no other
// control character, trimmed and cut to `$width` characters.
function velm_field($value, $width)
{
    if (!is_string($value)) {
        return '';
    }
    if (!preg_match('//u', $value)) {
        $value = iconv('ISO-8859-1', 'UTF-8', $value);
    }
    $value = preg_replace('/\r\n|[\r\n\t\x{0085}\x{2028}\x{2029}]/u', ' ', $value);
    $value = preg_replace('/["|\x00-\x1F\x7F]/u', '', $value);
    $value = trim($value);
    if (preg_match('/^.{0,' . (int) $width . '}/us', $value, $m)) {
        $value = rtrim($m[0]);
    }
    return $value;
}

// The services of one language: code => name, from the file the wizard wrote.
function velm_services($language)
{
    $services = array();
    $lines = @file(__DIR__ . '/' . $language, FILE_IGNORE_NEW_LINES);
    if ($lines === false) {
        return $services;
    }
    foreach ($lines as $line) {
        $bar = strrpos($line, '|');
        if ($bar === false) {
            continue;
        }
        $code = trim(substr($line, $bar + 1));
        $name = trim(substr($line, 0, $bar));
        if ($code !== '') {
            $services[$code] = $name !== '' ? $name : $code;
        }
    }
    return $services;
}

// A header value as RFC 2047 encoded words, each of whole UTF-8 characters;
// short plain text stays as it is unless `$always` (a display name, where
// "<", "," or "@" would change the address).
function velm_header_words($text, $always = false)
{
    if (!$always && !preg_match('/[^\x20-\x7E]/', $text) && strlen($text) <= 60) {
        return $text;
    }
    preg_match_all('/.{1,40}(?![\x80-\xBF])/s', $text, $pieces);
    $words = array();
    foreach ($pieces[0] as $piece) {
        $words[] = '=?UTF-8?B?' . base64_encode($piece) . '?=';
    }
    return implode("\r\n ", $words);
}

$offered = $languages === 'b' ? array('en', 'fr') : array($languages === 'fr' ? 'fr' : 'en');
$lang = $defaultLanguage === 'fr' && in_array('fr', $offered, true) ? 'fr' : $offered[0];
$asked = isset($_REQUEST['lang']) ? $_REQUEST['lang'] : '';
if (is_string($asked) && in_array($asked, $offered, true)) {
    $lang = $asked;
}
$t = $texts[$lang];
$services = velm_services($lang);
$allCodes = array();
foreach ($offered as $l) {
    $allCodes = array_merge($allCodes, array_keys(velm_services($l)));
}

$state = 'form';
$values = array();
$chosen = '';
if ($_SERVER['REQUEST_METHOD'] === 'POST') {
    $chosen = isset($_POST['service']) && is_string($_POST['service']) ? trim($_POST['service']) : '';
    foreach ($widths as $name => $width) {
        $values[$name] = velm_field(isset($_POST[$name]) ? $_POST[$name] : '', $width);
    }
    if (!in_array($chosen, $allCodes, true)) {
        http_response_code(400);
        $state = 'badService';
    } else {
        $state = 'sent';
        foreach ($required as $name) {
            if ($values[$name] === '') {
                $state = 'missing';
            }
        }
    }
    if ($state === 'sent') {
        $fields = array(date('Y-m-d H:i'), $chosen, $values['l_name'], $values['f_name'], $values['titre'],
            $values['compagny'], $values['adress'], $values['office'], $values['city'], $values['etat'],
            $values['country'], $values['cp'], $values['phone'], $values['phone_ext'], $values['email'],
            $values['objet'], $values['descript']);
        $line = '"' . implode('"|"', $fields) . '"' . "\r\n";
        $sender = trim($values['f_name'] . ' ' . $values['l_name']);
        $headers = 'From: ' . ($sender !== '' ? velm_header_words($sender, true) . ' ' : '') . '<' . $errorsTo . '>';
        if (filter_var($values['email'], FILTER_VALIDATE_EMAIL) !== false) {
            $headers .= "\r\nReply-To: <" . $values['email'] . '>';
        }
        $headers .= "\r\nMIME-Version: 1.0"
            . "\r\nContent-Type: text/plain; charset=UTF-8"
            . "\r\nContent-Transfer-Encoding: quoted-printable";
        $subject = velm_header_words($subjectTitle . ': ' . $values['objet']);
        if (!mail($mailbox, $subject, quoted_printable_encode($line), $headers, '-f' . $errorsTo)) {
            http_response_code(500);
            $state = 'failed';
        }
    }
}
$self = velm_html(basename(__FILE__));
header('Content-Type: text/html; charset=UTF-8');
?><!DOCTYPE html>
<html lang="<?php echo $lang; ?>">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Demande1</title>
<link rel="stylesheet" href="style.css">
<script src="java.js" defer></script>
</head>
<body>
<div class="frame">
<div class="page">
<h1 class="company" id="company"><?php if ($lang === 'fr') { ?>Votre compagnie<?php } else { ?>Your company<?php } ?></h1>
<h2 class="title">Demande1</h2>
<?php if ($state === 'sent') { ?>
<p class="message" id="sent"><?php echo velm_html($t['sent']); ?></p>
<p class="echo"><span class="label"><?php echo velm_html($t['from']); ?>:</span>
<span id="sent-name"><?php echo velm_html(trim($values['f_name'] . ' ' . $values['l_name'])); ?></span></p>
<p class="echo"><span class="label"><?php echo velm_html($t['sentFor']); ?>:</span>
<span id="sent-object"><?php echo velm_html($values['objet']); ?></span></p>
<p><a href="<?php echo $self; ?>?lang=<?php echo $lang; ?>"><?php echo velm_html($t['back']); ?></a></p>
<?php } elseif ($state === 'failed' || $state === 'badService') { ?>
<p class="message error" id="<?php echo $state; ?>"><?php echo velm_html($t[$state]); ?></p>
<p><a href="<?php echo $self; ?>?lang=<?php echo $lang; ?>"><?php echo velm_html($t['back']); ?></a></p>
<?php } else { ?>
<?php if (count($offered) > 1) { ?>
<p class="languages"><a href="<?php echo $self; ?>?lang=<?php echo $lang === 'fr' ? 'en' : 'fr'; ?>" id="other-language"><?php echo velm_html($t['other']); ?></a></p>
<?php } ?>
<p class="intro"><?php echo velm_html($t['intro']); ?></p>
<?php if ($state === 'missing') { ?>
<p class="message error" id="missing"><?php echo velm_html($t['missing']); ?></p>
<?php } ?>
<form method="post" action="<?php echo $self; ?>" accept-charset="UTF-8">
<input type="hidden" name="lang" value="<?php echo $lang; ?>">
<table class="fields">
<tr><td><label class="label" for="service"><?php echo velm_html($t['service']); ?> *</label></td>
<td><select class="cell" id="service" name="service" required>
<option value=""><?php echo velm_html($t['choose']); ?></option>
<?php foreach ($services as $code => $name) { ?>
<option value="<?php echo velm_html($code); ?>"<?php if ($code === $chosen) { echo ' selected'; } ?>><?php echo velm_html($name); ?></option>
<?php } ?>
</select></td></tr>
<?php foreach ($widths as $name => $width) { if ($name === 'descript') { continue; } ?>
<tr><td><label class="label" for="<?php echo $name; ?>"><?php echo velm_html($t[$name]); ?><?php if (in_array($name, $required, true)) { echo ' *'; } ?></label></td>
<td><input class="cell" type="<?php echo $name === 'email' ? 'email' : 'text'; ?>" id="<?php echo $name; ?>" name="<?php echo $name; ?>" maxlength="<?php echo $width; ?>" value="<?php echo velm_html(isset($values[$name]) ? $values[$name] : ''); ?>"<?php if (in_array($name, $required, true)) { echo ' required'; } ?>></td></tr>
<?php } ?>
<tr><td><label class="label" for="descript"><?php echo velm_html($t['descript']); ?></label></td>
<td><textarea class="cell" id="descript" name="descript" rows="8" cols="50" maxlength="<?php echo $widths['descript']; ?>"><?php echo velm_html(isset($values['descript']) ? $values['descript'] : ''); ?></textarea></td></tr>
</table>
<p class="required"><?php echo velm_html($t['required']); ?></p>
<p><button type="submit" id="send"><?php echo velm_html($t['send']); ?></button></p>
</form>
<?php } ?>
<p class="address" id="address">Sample Organisation Ltd, 100 Main Street, Springfield, State (Country) ZIP 00000<br>Tel. 555-0100 Fax 555-0199</p>
</div>
</div>
</body>
</html>
