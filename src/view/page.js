// The script of the page of vestibar-view --html, which the build embeds into the program
// (cmake/embed_text.cmake); these lines stay out of the page. It adds the filter box and
// sorting by a column; the page reads whole without it. Sorting keeps each document's rows
// among its own parts, and each part its number of rows. It knows the columns by the data-
// attributes of their headings, which html_page.cpp writes from its table of the columns: a
// column sorts by its text in any letter case, by its number where data-sort="number", and the
// rows of equal text by the text of the column whose place data-then gives. A call's row is
// every row but a misfit's.

(function () {
  'use strict';
  var head = document.getElementById('call-head');
  var tools = document.getElementById('tools');
  if (!head || !tools) return;
  var each = function (list, action) { Array.prototype.forEach.call(list, action); };
  var isCall = function (row) { return !row.classList.contains('misfit'); };
  var documents = Array.prototype.map.call(document.querySelectorAll('#calls .document'),
    function (element) {
      return Array.prototype.slice.call(element.querySelectorAll('.part tbody'));
    });
  var rows = [];
  documents.forEach(function (bodies) {
    bodies.forEach(function (body) { each(body.rows, function (row) { rows.push(row); }); });
  });
  var order = new Map();
  rows.forEach(function (row, i) { order.set(row, i); });
  var calls = rows.filter(isCall).length;
  var box = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var texts = null;
  var timer = 0;
  function filter() {
    var query = box.value.trim().toLowerCase();
    if (!texts) texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
    var count = 0;
    for (var i = 0; i < rows.length; i++) {
      var hide = query !== '' && texts[i].indexOf(query) < 0;
      if (rows[i].hidden !== hide) rows[i].hidden = hide;
      if (!hide && isCall(rows[i])) count++;
    }
    documents.forEach(function (bodies) {
      bodies.forEach(function (body) {
        var empty = !Array.prototype.some.call(body.rows, function (row) { return !row.hidden; });
        var part = body.closest('.part');
        if (part.hidden !== empty) part.hidden = empty;
      });
    });
    shown.textContent = query === '' ? '' : count + ' of ' + calls + ' calls shown';
  }
  box.addEventListener('input', function () {
    clearTimeout(timer);
    timer = setTimeout(filter, 150);
  });
  var heads = head.tHead.rows[0].cells;
  var keys = Array.prototype.map.call(heads, function (cell) {
    return { number: cell.dataset.sort === 'number',
      then: cell.dataset.then === undefined ? -1 : Number(cell.dataset.then) };
  });
  var sortedBy = -1;
  var descending = false;
  function keyOf(row, column) {
    var text = row.cells[column].textContent;
    if (keys[column].number) return parseFloat(text) || 0;
    if (keys[column].then >= 0) text += ' ' + row.cells[keys[column].then].textContent;
    return text.toLowerCase();
  }
  function sortBy(column) {
    descending = sortedBy === column ? !descending : false;
    sortedBy = column;
    var sign = descending ? -1 : 1;
    documents.forEach(function (bodies) {
      var keyed = [];
      var rest = [];
      var sizes = bodies.map(function (body) { return body.rows.length; });
      bodies.forEach(function (body) {
        each(body.rows, function (row) {
          if (isCall(row)) keyed.push({ row: row, key: keyOf(row, column) });
          else rest.push(row);
        });
      });
      keyed.sort(function (a, b) {
        if (a.key < b.key) return -sign;
        if (a.key > b.key) return sign;
        return order.get(a.row) - order.get(b.row);
      });
      var sorted = keyed.map(function (entry) { return entry.row; }).concat(rest);
      var at = 0;
      bodies.forEach(function (body, i) {
        var part = document.createDocumentFragment();
        for (var k = 0; k < sizes[i]; k++) part.appendChild(sorted[at++]);
        body.appendChild(part);
      });
    });
    rows = [];
    documents.forEach(function (bodies) {
      bodies.forEach(function (body) { each(body.rows, function (row) { rows.push(row); }); });
    });
    texts = null;
    each(heads, function (cell, i) {
      if (i === column) cell.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      else cell.removeAttribute('aria-sort');
    });
    if (box.value.trim() !== '') filter();
  }
  each(heads, function (cell, column) {
    var button = document.createElement('button');
    button.type = 'button';
    button.textContent = cell.textContent;
    cell.textContent = '';
    cell.appendChild(button);
    button.addEventListener('click', function () { sortBy(column); });
  });
  tools.hidden = false;
})();
